#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/Key.h"

namespace engine {

enum class InputType : uint8_t {
  PointerDown,
  PointerUp,
  Drag,   // a pointer that is down moved
  Click,  // a scripted click of the button at `target`
  KeyDown,
  KeyUp,
  ButtonDown,  // a gamepad button
  ButtonUp,
  Axis,  // a gamepad stick or trigger moved
};

// One thing a player or a script did: a pointer (touch finger or mouse), a key, a gamepad
// button or axis, or a scripted click. Which fields mean something depends on `type`; the
// others keep their defaults.
struct InputEvent {
  InputType type = InputType::PointerDown;
  // Pointer events: the pointer (the mouse is 0, touch fingers count from 1). Gamepad
  // events: the pad.
  int id = 0;
  glm::vec2 position{0.0f};  // pointer events: screen pixels, origin at the bottom left
  std::string target;        // Click: the scene path of the button
  // When it reached the program, in seconds since the run started (a script's own time for
  // scripted events, the engine's unscaled time for events made during the tick).
  double time = 0.0;
  Key key = Key::Unknown;  // key events
  int control = 0;         // gamepad events: the button or axis index
  float value = 0.0f;      // axis events: from -1 to 1 (triggers from 0 to 1)

  bool IsPointer() const {
    return type == InputType::PointerDown || type == InputType::PointerUp ||
           type == InputType::Drag || type == InputType::Click;
  }

  static InputEvent Pointer(InputType type, int id, glm::vec2 position, double time = 0.0) {
    InputEvent event;
    event.type = type;
    event.id = id;
    event.position = position;
    event.time = time;
    return event;
  }
  static InputEvent ClickOn(std::string target, double time = 0.0) {
    InputEvent event;
    event.type = InputType::Click;
    event.target = std::move(target);
    event.time = time;
    return event;
  }
  static InputEvent KeyEvent(InputType type, Key key, double time = 0.0) {
    InputEvent event;
    event.type = type;
    event.key = key;
    event.time = time;
    return event;
  }

  // A gamepad button (ButtonDown, ButtonUp) or axis (Axis, with its value) of pad `pad`.
  static InputEvent Pad(InputType type, int pad, int control, float value = 0.0f,
                        double time = 0.0) {
    InputEvent event;
    event.type = type;
    event.id = pad;
    event.control = control;
    event.value = value;
    event.time = time;
    return event;
  }

  bool operator==(const InputEvent&) const = default;
};

// The event type's name in scripts and recordings ("down", "keyup", ...), and back;
// false for a name that is none of them.
const char* InputTypeName(InputType type);
bool InputTypeFromName(std::string_view name, InputType& type);

}  // namespace engine
