#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The one-line message of a JSON syntax error, "file:line:column: reason", from the byte
// offset and message the parser gives (the parser's own position prefix is dropped).
std::string DescribeJsonSyntaxError(std::string_view file, std::string_view text, size_t byte,
                                    std::string_view parserMessage);

}  // namespace engine
