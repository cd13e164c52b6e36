#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// A key of the keyboard, by what it means rather than where it sits. Scripts and
// recordings name keys as KeyName gives them ("Left", "Space", "A", "7").
enum class Key : uint16_t {
  Unknown,
  Left,
  Right,
  Up,
  Down,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  // Letters and digits follow in order, so a driver can map them by offset.
  A,
  Z = A + 25,
  Digit0,
  Digit9 = Digit0 + 9,
  F11,
};

// "Unknown" for a key outside the list.
std::string_view KeyName(Key key);
// Key::Unknown for a name that is not a key's.
Key KeyFromName(std::string_view name);

}  // namespace engine
