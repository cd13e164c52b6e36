#include "engine/content/JsonSyntax.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine {

std::string DescribeJsonSyntaxError(std::string_view file, std::string_view text, size_t byte,
                                    std::string_view parserMessage) {
  // The byte offset as the line and column an editor shows.
  size_t line = 1;
  size_t column = 1;
  const size_t end = std::min<size_t>(byte > 0 ? byte - 1 : 0, text.size());
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  std::string_view reason = parserMessage;
  const size_t colon = reason.find(": ", reason.find("column"));
  if (colon != std::string_view::npos) reason = reason.substr(colon + 2);
  return fmt::format("{}:{}:{}: {}", file, line, column, reason);
}

}  // namespace engine
