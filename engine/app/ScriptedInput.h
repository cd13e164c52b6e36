#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/core/Input.h"

namespace engine {

// A problem in an input script, as one line naming the file and the place:
// "run.json:3:14: syntax error ..." or "run.json: /events/2/t: expected a number".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pointer events from a script, each due at a time in unscaled seconds since start:
//   {"events": [
//     {"t": 1.0, "type": "down", "id": 0, "x": 360, "y": 900},
//     {"t": 1.2, "type": "drag", "id": 0, "x": 420, "y": 900},
//     {"t": 2.0, "type": "up", "id": 0},
//     {"t": 9.0, "type": "click", "target": "FinishScreen/Buttons/Next"}]}
// Positions are pixels of the 720 x 1280 portrait screen, origin at the bottom left; an
// "up" without x and y happens where its pointer last was. Times never decrease.
class ScriptedInput : public InputSource {
 public:
  struct Event {
    double time = 0.0;  // unscaled seconds since start
    PointerEvent pointer;
  };

  // Bounds that keep a script from taking the memory of the run: an hour of one event every
  // frame at 60 fps fits both.
  static constexpr uintmax_t kMaxBytes = 16u << 20;
  static constexpr size_t kMaxEvents = 250000;

  // Throws ScriptError.
  static ScriptedInput Load(const std::filesystem::path& file);
  // `fileName` is only for the messages.
  static ScriptedInput Parse(std::string_view fileName, std::string_view text);

  // Appends, in script order, every event not yet given whose time is at most
  // `unscaledTime`.
  void Poll(double unscaledTime, std::vector<PointerEvent>& out) override;

  const std::vector<Event>& events() const { return events_; }
  size_t delivered() const { return next_; }

 private:
  std::vector<Event> events_;
  size_t next_ = 0;
};

}  // namespace engine
