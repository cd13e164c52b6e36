#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace engine {

// The one fixed argument a content hook or delayed call passes to an operation.
using Value = std::variant<std::monostate, bool, int32_t, float, std::string>;

}  // namespace engine
