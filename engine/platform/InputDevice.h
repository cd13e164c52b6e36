#pragma once

#include <vector>

#include "engine/platform/InputEvent.h"

namespace engine {

// A device that makes its events during the tick, at the point where input is delivered,
// from what it sees of the running game: the built-in player. Events from outside the
// program (the window, a script, a recording) come in with the frame instead.
class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // Appends this frame's events; `unscaledTime` is the engine's clock at the end of the
  // frame, in seconds since start. Called once per frame.
  virtual void Produce(double unscaledTime, std::vector<InputEvent>& out) = 0;
};

}  // namespace engine
