#pragma once

#include <vector>

#include "engine/platform/GamepadTracker.h"
#include "engine/platform/InputEvent.h"

namespace engine {

// The browser's gamepads, read once a frame: a pad in the standard layout keeps its
// buttons' places (A south, B east, ...); any other pad is read by its first four buttons
// and first two axes, the likeliest to be its face buttons and its left stick.
class BrowserGamepads {
 public:
  // Adds what the pads did since the last poll; a pad that went away lets go of all it held.
  void Poll(std::vector<InputEvent>& out);

 private:
  GamepadTracker tracker_;
  bool supported_ = true;
};

}  // namespace engine
