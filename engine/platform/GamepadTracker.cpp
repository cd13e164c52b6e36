/*
 * Compares each pad's polled state with the one kept from earlier polls and appends one event per
 * button or axis that differs, so a state sent twice gives nothing the second time.
 */
#include "engine/platform/GamepadTracker.h"

#include <algorithm>
#include <cmath>

namespace engine {

void GamepadTracker::Update(int pad, const State& now, double time, std::vector<InputEvent>& out) {
  if (pad < 0 || pad >= kPads) return;
  State& was = pads_[static_cast<size_t>(pad)];
  const uint32_t changed = (was.held ^ now.held) & ((1u << kButtons) - 1);
  for (int button = 0; button < kButtons; ++button) {
    if (!(changed & (1u << button))) continue;
    const bool down = (now.held & (1u << button)) != 0;
    out.push_back(InputEvent::Pad(down ? InputType::ButtonDown : InputType::ButtonUp, pad, button,
                                  0.0f, time));
  }
  was.held = now.held & ((1u << kButtons) - 1);
  for (int axis = 0; axis < kAxes; ++axis) {
    // Clamped before the comparison, so an axis wandering beyond its range, 1.2 and then 1.3,
    // counts as one move to 1.
    const float value = std::clamp(now.axes[static_cast<size_t>(axis)], -1.0f, 1.0f);
    float& last = was.axes[static_cast<size_t>(axis)];
    // A NaN from a device never counts as a move (and never sticks).
    if (std::isnan(value) || value == last) continue;
    last = value;
    out.push_back(InputEvent::Pad(InputType::Axis, pad, axis, value, time));
  }
}

}  // namespace engine
