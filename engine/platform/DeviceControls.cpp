/*
 * Turns keyboard and gamepad input into key events and simulated pointer events. ToKeys passes
 * keys on, maps buttons and the vertical stick to keys, and keeps the horizontal stick as an
 * analog value. Act takes key events, remembers which steering keys are held and turns a confirm
 * key into a tap. Advance then drags a pointer at the speed `steering()` gives, for as long as a
 * key or the stick is engaged, and Release drops all of this state.
 */
#include "engine/platform/DeviceControls.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Gamepad.h"

namespace engine {

namespace {

// Relies on the letters having consecutive values in Key.
constexpr Key kLetterD = static_cast<Key>(static_cast<int>(Key::A) + ('D' - 'A'));

bool IsLeft(Key key) {
  return key == Key::Left || key == Key::A;
}
bool IsRight(Key key) {
  return key == Key::Right || key == kLetterD;
}

Key ButtonKey(GamepadButton button) {
  switch (button) {
    case GamepadButton::South:
      return Key::Return;
    case GamepadButton::East:
    case GamepadButton::Start:
      return Key::Escape;
    case GamepadButton::DpadUp:
      return Key::Up;
    case GamepadButton::DpadDown:
      return Key::Down;
    case GamepadButton::DpadLeft:
      return Key::Left;
    case GamepadButton::DpadRight:
      return Key::Right;
    default:
      return Key::Unknown;
  }
}

}  // namespace

void DeviceControls::ToKeys(const InputEvent& event, std::vector<InputEvent>& out) {
  switch (event.type) {
    case InputType::KeyDown:
    case InputType::KeyUp:
      out.push_back(event);
      return;
    case InputType::ButtonDown:
    case InputType::ButtonUp: {
      const Key key = ButtonKey(static_cast<GamepadButton>(event.control));
      if (key == Key::Unknown) return;
      out.push_back(InputEvent::KeyEvent(
          event.type == InputType::ButtonDown ? InputType::KeyDown : InputType::KeyUp, key,
          event.time));
      return;
    }
    case InputType::Axis: {
      const float value = std::clamp(event.value, -1.0f, 1.0f);
      if (event.control == static_cast<int>(GamepadAxis::LeftX)) {
        const float dead = std::clamp(tuning.stickDeadZone, 0.0f, 0.95f);
        const float size = std::abs(value);
        // Rescales what lies beyond the dead zone so that steering starts from 0 without a jump:
        // with a dead zone of 0.2, 0.6 becomes 0.5 and 1 stays 1. The cap of 0.95 keeps the
        // divisor above zero.
        stick_ = size <= dead ? 0.0f : std::copysign((size - dead) / (1.0f - dead), value);
      } else if (event.control == static_cast<int>(GamepadAxis::LeftY)) {
        // Back within half the threshold counts as let go, so a wobbling stick near the
        // threshold does not repeat.
        const int now = value <= -tuning.stickNavigate                  ? -1
                        : value >= tuning.stickNavigate                 ? 1
                        : std::abs(value) < tuning.stickNavigate * 0.5f ? 0
                                                                        : stickVertical_;
        if (now == stickVertical_) return;
        // A stick thrown straight from one end to the other releases the old key before it presses
        // the new one.
        if (stickVertical_ != 0)
          out.push_back(InputEvent::KeyEvent(InputType::KeyUp,
                                             stickVertical_ < 0 ? Key::Up : Key::Down, event.time));
        if (now != 0)
          out.push_back(
              InputEvent::KeyEvent(InputType::KeyDown, now < 0 ? Key::Up : Key::Down, event.time));
        stickVertical_ = now;
      }
      return;
    }
    default:
      return;
  }
}

void DeviceControls::Act(const InputEvent& key, glm::vec2 screen, std::vector<InputEvent>& out) {
  const bool down = key.type == InputType::KeyDown;
  if (!down && key.type != InputType::KeyUp) return;
  if (IsLeft(key.key)) {
    left_ = down;
  } else if (IsRight(key.key)) {
    right_ = down;
  } else if (down && (key.key == Key::Space || key.key == Key::Return)) {
    const glm::vec2 middle = screen * 0.5f;
    // Press and release share one time and place, and use kTapPointer so that a steering drag in
    // progress is not lifted.
    out.push_back(InputEvent::Pointer(InputType::PointerDown, kTapPointer, middle, key.time));
    out.push_back(InputEvent::Pointer(InputType::PointerUp, kTapPointer, middle, key.time));
  }
}

float DeviceControls::steering() const {
  // Both keys together cancel out; a key and the stick add up, limited to full speed.
  const float keys = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
  return std::clamp(keys + stick_, -1.0f, 1.0f);
}

void DeviceControls::Advance(float step, glm::vec2 screen, double time,
                             std::vector<InputEvent>& out) {
  // Holding both keys still counts as engaged: the pointer stays down without moving.
  const bool engaged = left_ || right_ || stick_ != 0.0f;
  if (!engaged) {
    if (pointerDown_)
      out.push_back(InputEvent::Pointer(InputType::PointerUp, kSteeringPointer, pointer_, time));
    pointerDown_ = false;
    return;
  }
  if (!pointerDown_) {
    pointerDown_ = true;
    pointer_ = screen * 0.5f;
    out.push_back(InputEvent::Pointer(InputType::PointerDown, kSteeringPointer, pointer_, time));
  }
  // At a rate of 600, half steering and a step of 0.02 move the pointer by 6. A negative step
  // counts as 0.
  const float move = steering() * tuning.steerRate * std::max(step, 0.0f);
  if (move == 0.0f) return;
  pointer_.x += move;
  out.push_back(InputEvent::Pointer(InputType::Drag, kSteeringPointer, pointer_, time));
}

void DeviceControls::Release(double time, std::vector<InputEvent>& out) {
  left_ = right_ = false;
  stick_ = 0.0f;
  stickVertical_ = 0;
  // Lifts the pointer where it last was, so no drag is left open.
  if (pointerDown_)
    out.push_back(InputEvent::Pointer(InputType::PointerUp, kSteeringPointer, pointer_, time));
  pointerDown_ = false;
}

}  // namespace engine
