/*
 * Turns event types into their script names and back through one table, whose index is the enum's
 * value.
 */
#include "engine/platform/InputEvent.h"

#include <array>

namespace engine {

namespace {

// In the order of InputType.
constexpr std::array<const char*, 9> kTypeNames = {
    "down", "up", "drag", "click", "keydown", "keyup", "buttondown", "buttonup", "axis"};

}  // namespace

const char* InputTypeName(InputType type) {
  // The index is not checked, so `type` must be one of the enumerators.
  return kTypeNames[static_cast<size_t>(type)];
}

bool InputTypeFromName(std::string_view name, InputType& type) {
  for (size_t i = 0; i < kTypeNames.size(); ++i) {
    if (name == kTypeNames[i]) {
      type = static_cast<InputType>(i);
      return true;
    }
  }
  // `type` keeps the caller's value here.
  return false;
}

}  // namespace engine
