#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A recording that cannot be read, with the line it stopped at.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes frames as text, one line per frame and one per event, so that reading them back
// gives the same frames bit for bit (floats are written with the fewest digits that read
// back exactly):
//   fallline-frames 1
//   frame <realStep> <drawable w> <drawable h> <quit 0|1> <focus none|lost|gained> <events>
//   event <type> <time> <id> <x> <y> <key> <control> <value> <target length> <target>
class FrameWriter {
 public:
  // Writes the header at once; `out` must outlive the writer.
  explicit FrameWriter(std::ostream& out);
  void Write(const FrameInput& frame);
  size_t framesWritten() const { return frames_; }

 private:
  std::ostream& out_;
  std::string line_;  // reused for every line
  size_t frames_ = 0;
};

// A recording read back, frame by frame.
class RecordedFrames : public FrameReader {
 public:
  // Throws RecordingError naming `name` and the line.
  static RecordedFrames Read(std::istream& in, std::string_view name);

  // Replaces `frame` with the next recorded one; leaves it as it is at the end.
  void ReadFrame(FrameInput& frame) override;
  bool atEnd() const override { return next_ >= frames_.size(); }

  const std::vector<FrameInput>& frames() const { return frames_; }

 private:
  std::vector<FrameInput> frames_;
  size_t next_ = 0;
};

}  // namespace engine
