#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Arrays and objects nested deeper than this are refused: no content or script needs more,
// and code that walks a document recursively stays far from the end of the stack.
inline constexpr size_t kMaxJsonDepth = 512;

// The one-line message of a JSON syntax error, "file:line:column: reason", from the byte
// offset and message the parser gives (the parser's own position prefix is dropped).
std::string DescribeJsonSyntaxError(std::string_view file, std::string_view text, size_t byte,
                                    std::string_view parserMessage);

// Parses one JSON document into `out`. Returns the empty string, or the one-line message
// "file:line:column: reason" of a syntax error, a number beyond the range of a double or
// nesting deeper than kMaxJsonDepth.
std::string ParseJsonDocument(std::string_view file, std::string_view text, nlohmann::json& out);

// The same, leaving out the value of one key of the top-level object (it is read over, not
// built): for a look at a document's top level without its bulk.
std::string ParseJsonDocumentWithout(std::string_view file, std::string_view text,
                                     std::string_view skippedKey, nlohmann::json& out);

}  // namespace engine
