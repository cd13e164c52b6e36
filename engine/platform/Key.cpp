/*
 * Converts keys to names and back: the first enum values index a table of names, while letters and
 * digits are found by their offset in a string.
 */
#include "engine/platform/Key.h"

#include <array>
#include <string>

namespace engine {

namespace {

// Both directions use the index as the enum value, so the order must stay that of Key, from
// Unknown to Tab.
constexpr std::array<std::string_view, 10> kNamedKeys = {
    "Unknown", "Left", "Right", "Up", "Down", "Space", "Return", "Escape", "Backspace", "Tab"};
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

}  // namespace

std::string_view KeyName(Key key) {
  const auto code = static_cast<uint16_t>(key);
  if (code < kNamedKeys.size()) return kNamedKeys[code];
  // Key::C lies two past Key::A, which gives the view "C".
  if (key >= Key::A && key <= Key::Z)
    return kLetters.substr(code - static_cast<uint16_t>(Key::A), 1);
  if (key >= Key::Digit0 && key <= Key::Digit9)
    return kDigits.substr(code - static_cast<uint16_t>(Key::Digit0), 1);
  if (key == Key::F11) return "F11";
  return kNamedKeys[0];
}

Key KeyFromName(std::string_view name) {
  for (size_t i = 1; i < kNamedKeys.size(); ++i) {
    if (kNamedKeys[i] == name) return static_cast<Key>(i);
  }
  if (name == "F11") return Key::F11;
  // Case counts: "a" is in neither string and ends as Unknown.
  if (name.size() == 1) {
    if (const size_t letter = kLetters.find(name[0]); letter != std::string_view::npos)
      return static_cast<Key>(static_cast<size_t>(Key::A) + letter);
    if (const size_t digit = kDigits.find(name[0]); digit != std::string_view::npos)
      return static_cast<Key>(static_cast<size_t>(Key::Digit0) + digit);
  }
  return Key::Unknown;
}

}  // namespace engine
