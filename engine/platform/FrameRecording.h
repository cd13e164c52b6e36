#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/FrameInput.h"

namespace engine {

// A stream of frames that is read back into a run: a recording of one, or a script of
// timed events. Whatever the stream, its frames enter the engine as every live frame
// does, through Engine::Tick.
class FrameReader {
 public:
  virtual ~FrameReader() = default;
  // Completes the next frame, which the driver has filled in: a recording replaces it with
  // the frame it holds, a script adds the events due by the end of it.
  virtual void ReadFrame(FrameInput& frame) = 0;
  // Nothing more to read.
  virtual bool atEnd() const = 0;
};

// Anything that is handed every frame as the engine delivered it (Engine::AddRecorder).
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void Write(const FrameInput& frame) = 0;
};

// A recording that cannot be read, with where it stopped.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a replay needs besides the frames to come out the same, and to tell whether it
// still can: the program and content that recorded it, and the state the recording began
// in.
struct RunStart {
  std::string version;  // the program's version (ProgramVersion())
  std::string content;  // the content's identity (ContentLibrary::identity())
  uint64_t seed = 0;    // of the engine's random generator at the program's start
  int fps = 0;          // the headless frame rate; 0 for a window's measured frames
  std::string scene;    // loaded as the recording began
  // The engine's clocks as the recording began: seconds of unscaled and scaled time, the
  // physics time not stepped yet, and the time scale.
  double unscaledTime = 0.0;
  double scaledTime = 0.0;
  double accumulator = 0.0;
  float timeScale = 1.0f;
  std::vector<std::pair<std::string, int32_t>> store;  // every stored integer, by key

  bool operator==(const RunStart&) const = default;
};

// Writes frames into memory as a compact recording: a few text lines saying how the run
// began, then the frames in binary, a few bytes per event and per run of frames without
// any. Reading it back gives the same frames bit for bit.
//   fallline-run 1
//   version <text>  content <text>  seed <n>  fps <n>  scene <name>
//   clock <unscaled> <scaled> <accumulator> <time scale>
//   store <value> <key>          (one line per stored integer)
//   frames
//   <binary frames to the end>
// Writing allocates only when the recording outgrows what was reserved.
class FrameWriter : public FrameSink {
 public:
  explicit FrameWriter(const RunStart& start, size_t reserveBytes = 32 * 1024);
  void Write(const FrameInput& frame) override;
  size_t framesWritten() const { return frames_; }
  // The whole recording so far, a complete one at any point.
  std::string bytes() const;

 private:
  std::string data_;
  size_t frames_ = 0;
  size_t pendingRun_ = 0;  // frames like the last one written, with no events, not yet written
  double clock_ = 0.0;     // the engine's unscaled clock after the last frame
  float lastStep_ = -1.0f;
  glm::ivec2 lastSize_{-1, -1};
  glm::vec2 lastPointer_[16] = {};  // where each of the first pointers was last
};

// A recording read back, frame by frame.
class RecordedFrames : public FrameReader {
 public:
  // Throws RecordingError naming `name` and what is wrong.
  static RecordedFrames Parse(std::string_view bytes, std::string_view name);
  // Reads a whole stream, then parses it.
  static RecordedFrames Read(std::istream& in, std::string_view name);

  // Replaces `frame` with the next recorded one; leaves it as it is at the end.
  void ReadFrame(FrameInput& frame) override;
  bool atEnd() const override { return next_ >= frames_.size(); }

  const RunStart& start() const { return start_; }
  const std::vector<FrameInput>& frames() const { return frames_; }

 private:
  RunStart start_;
  std::vector<FrameInput> frames_;
  size_t next_ = 0;
};

}  // namespace engine
