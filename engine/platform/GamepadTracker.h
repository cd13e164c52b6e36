#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/platform/Gamepad.h"
#include "engine/platform/InputEvent.h"

namespace engine {

// The state of the pads a platform polls (the browser reports pads by what is held now,
// not by presses): given each pad's buttons and axes once a frame, it sends the presses,
// releases and axis moves since the last poll as gamepad events. Pads are numbered from 0;
// a pad past kPads is ignored. Nothing is allocated after construction.
class GamepadTracker {
 public:
  static constexpr int kPads = 4;
  static constexpr int kButtons = static_cast<int>(GamepadButton::DpadRight) + 1;
  static constexpr int kAxes = static_cast<int>(GamepadAxis::RightTrigger) + 1;

  struct State {
    uint32_t held = 0;  // a bit per GamepadButton
    std::array<float, kAxes> axes{};
  };

  // Sends what changed on `pad` since its last state.
  void Update(int pad, const State& now, double time, std::vector<InputEvent>& out);
  // The pad went away: whatever it held is let go.
  void Remove(int pad, double time, std::vector<InputEvent>& out) { Update(pad, {}, time, out); }

 private:
  std::array<State, kPads> pads_{};
};

}  // namespace engine
