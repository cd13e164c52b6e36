/*
 * Reads the browser's gamepads once per poll and passes them to a tracker, which is given the
 * caller's event list to write to. Each connected pad is first reduced to a set of held-button
 * bits and axis values, with the web's button order translated through a table. Slots with no
 * connected pad are reported to the tracker as removed.
 */
#include "engine/platform/web/BrowserGamepads.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// The standard layout's button indices (the web's Gamepad API) as our buttons; the
// triggers (6 and 7) are axes here.
constexpr int kStandardButtons[] = {
    static_cast<int>(GamepadButton::South),          // 0
    static_cast<int>(GamepadButton::East),           // 1
    static_cast<int>(GamepadButton::West),           // 2
    static_cast<int>(GamepadButton::North),          // 3
    static_cast<int>(GamepadButton::LeftShoulder),   // 4
    static_cast<int>(GamepadButton::RightShoulder),  // 5
    -1,                                              // 6 left trigger
    -1,                                              // 7 right trigger
    static_cast<int>(GamepadButton::Back),           // 8
    static_cast<int>(GamepadButton::Start),          // 9
    static_cast<int>(GamepadButton::LeftStick),      // 10
    static_cast<int>(GamepadButton::RightStick),     // 11
    static_cast<int>(GamepadButton::DpadUp),         // 12
    static_cast<int>(GamepadButton::DpadDown),       // 13
    static_cast<int>(GamepadButton::DpadLeft),       // 14
    static_cast<int>(GamepadButton::DpadRight),      // 15
    static_cast<int>(GamepadButton::Guide),          // 16
};

GamepadTracker::State ReadPad(const EmscriptenGamepadEvent& pad) {
  GamepadTracker::State state;
  const bool standard = std::strcmp(pad.mapping, "standard") == 0;
  // The event's arrays hold 64 entries, so the clamp keeps every index below within them.
  const int buttons = std::clamp(pad.numButtons, 0, 64);
  const int axes = std::clamp(pad.numAxes, 0, 64);
  // Without the standard mapping only the first four buttons are read: a 12-button pad gives
  // South, East, West and North, and the other eight are ignored.
  const int mapped = standard ? std::min(buttons, static_cast<int>(std::size(kStandardButtons)))
                              : std::min(buttons, 4);
  for (int i = 0; i < mapped; ++i) {
    const int button = kStandardButtons[i];
    if (button >= 0 && pad.digitalButton[i]) state.held |= 1u << button;
  }
  // Indices are copied unchanged, so the first GamepadAxis values must follow the web's stick
  // order.
  const int sticks = std::min(axes, standard ? 4 : 2);
  for (int i = 0; i < sticks; ++i)
    state.axes[static_cast<size_t>(i)] = static_cast<float>(pad.axis[i]);
  // Needs both 6 and 7: with exactly seven buttons neither trigger is read.
  if (standard && buttons > 7) {
    state.axes[static_cast<size_t>(GamepadAxis::LeftTrigger)] =
        static_cast<float>(pad.analogButton[6]);
    state.axes[static_cast<size_t>(GamepadAxis::RightTrigger)] =
        static_cast<float>(pad.analogButton[7]);
  }
  return state;
}

}  // namespace

void BrowserGamepads::Poll(std::vector<InputEvent>& out) {
  if (!supported_) return;
  // Sampling comes first because the count and status calls below read the snapshot it takes.
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) {
    supported_ = false;  // a browser without the Gamepad API
    return;
  }
  const int count = std::min(emscripten_get_num_gamepads(), GamepadTracker::kPads);
  // Goes past count on purpose: when it drops from 2 to 1, slot 1 still reaches Remove.
  for (int pad = 0; pad < GamepadTracker::kPads; ++pad) {
    EmscriptenGamepadEvent state;
    if (pad < count && emscripten_get_gamepad_status(pad, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
        state.connected) {
      tracker_.Update(pad, ReadPad(state), 0.0, out);
    } else {
      tracker_.Remove(pad, 0.0, out);
    }
  }
}

}  // namespace engine
