#pragma once

#include <cstdint>

namespace engine {

// A gamepad's buttons and axes by their place on a standard pad (the layout of SDL's game
// controller API, whose numbers they keep). Gamepad events carry them in `control`.
enum class GamepadButton : uint8_t {
  South,  // "A" on most pads: confirm
  East,   // "B": back
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
};

enum class GamepadAxis : uint8_t {
  LeftX,  // -1 left to 1 right
  LeftY,  // -1 up to 1 down
  RightX,
  RightY,
  LeftTrigger,  // 0 to 1
  RightTrigger,
};

}  // namespace engine
