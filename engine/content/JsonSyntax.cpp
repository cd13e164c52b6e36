#include "engine/content/JsonSyntax.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace engine {

namespace {

using nlohmann::json;

// The builder of the parser's own document, with the errors kept (with their place) instead
// of thrown: a number overflow comes as an out_of_range exception without a position.
class CheckedDocument : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  explicit CheckedDocument(json& out) : json_sax_dom_parser(out, false) {}

  template <typename Exception>
  bool parse_error(size_t byte, const std::string& token, const Exception& error) {
    failed = true;
    errorByte = byte;
    if (error.id == 406) {
      // The parser stands past the number; the message points at its first character.
      errorByte = byte >= token.size() ? byte - token.size() + 1 : byte;
      message = fmt::format("expected a number within the range of a double, got {}", token);
    } else {
      message = error.what();
    }
    return false;
  }

  bool failed = false;
  size_t errorByte = 0;
  std::string message;
};

// The byte offset just past the bracket that opens level kMaxJsonDepth + 1, or npos. Strings
// are skipped, so brackets inside them do not count.
size_t TooDeepAt(std::string_view text) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i + 1;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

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

std::string ParseJsonDocument(std::string_view file, std::string_view text, json& out) {
  if (const size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
    return DescribeJsonSyntaxError(
        file, text, deep,
        fmt::format("arrays and objects nested deeper than {} levels", kMaxJsonDepth));
  }
  out = json();
  CheckedDocument document(out);
  const bool parsed = json::sax_parse(text, &document);
  if (parsed && !document.failed) return {};
  out = json();
  return DescribeJsonSyntaxError(file, text, document.errorByte, document.message);
}

}  // namespace engine
