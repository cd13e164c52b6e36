#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/platform/FrameRecording.h"
#include "engine/platform/InputEvent.h"

namespace engine {

// A problem in an input script, as one line naming the file and the place:
// "run.json:3:14: syntax error ..." or "run.json: /events/2/t: expected a number".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Input events from a script, each due at a time in unscaled seconds since start:
//   {"events": [
//     {"t": 1.0, "type": "down", "id": 0, "x": 360, "y": 900},
//     {"t": 1.2, "type": "drag", "id": 0, "x": 420, "y": 900},
//     {"t": 2.0, "type": "up", "id": 0},
//     {"t": 4.0, "type": "keydown", "key": "Right"},
//     {"t": 4.5, "type": "keyup", "key": "Right"},
//     {"t": 6.0, "type": "key", "key": "Space"},              a press: held 0.1 s
//     {"t": 7.0, "type": "key", "key": "Left", "hold": 0.4},  held 0.4 s
//     {"t": 9.0, "type": "click", "target": "FinishScreen/Buttons/Next"}]}
// Positions are pixels of the 720 x 1280 portrait screen, origin at the bottom left; an
// "up" without x and y happens where its pointer last was. Keys are named as KeyName
// names them. Times never decrease.
//
// As a frame reader it keeps its own clock, the sum of the frames' steps as the engine
// sums them, and adds to each frame the events due by the end of it.
class ScriptedInput : public FrameReader {
 public:
  // Bounds that keep a script from taking the memory of the run: an hour of one event every
  // frame at 60 fps fits both.
  static constexpr uintmax_t kMaxBytes = 16u << 20;
  static constexpr size_t kMaxEvents = 250000;

  // Throws ScriptError.
  static ScriptedInput Load(const std::filesystem::path& file);
  // `fileName` is only for the messages.
  static ScriptedInput Parse(std::string_view fileName, std::string_view text);

  // Appends to the frame, in script order, every event not yet given whose time is at most
  // the clock at the end of the frame.
  void ReadFrame(FrameInput& frame) override;
  // Appends, in script order, every event not yet given whose time is at most
  // `unscaledTime` (seconds since start).
  void TakeDue(double unscaledTime, std::vector<InputEvent>& out);
  bool atEnd() const override { return next_ >= events_.size(); }

  // Each event's `time` is when it is due.
  const std::vector<InputEvent>& events() const { return events_; }
  size_t delivered() const { return next_; }

 private:
  std::vector<InputEvent> events_;
  size_t next_ = 0;
  double clock_ = 0.0;  // unscaled seconds at the end of the last frame read
};

}  // namespace engine
