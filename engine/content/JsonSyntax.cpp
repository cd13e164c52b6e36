#include "engine/content/JsonSyntax.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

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

constexpr size_t kNone = std::string_view::npos;

// The offset of the quote that closes the string opening at `at`, or kNone.
size_t StringEnd(std::string_view text, size_t at) {
  for (size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i;
    }
  }
  return kNone;
}

size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
    ++at;
  return at;
}

// The offset just past the value starting at `at`, or kNone.
size_t ValueEnd(std::string_view text, size_t at) {
  if (at >= text.size()) return kNone;
  if (text[at] == '"') {
    const size_t end = StringEnd(text, at);
    return end == kNone ? kNone : end + 1;
  }
  if (text[at] != '[' && text[at] != '{') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           SkipSpace(text, at) == at)
      ++at;
    return at;
  }
  size_t depth = 0;
  for (size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = StringEnd(text, i);
      if (i == kNone) return kNone;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0) {
      return i + 1;
    }
  }
  return kNone;
}

// Where the value of `key` in the top-level object lies, [first, second), or kNone.
std::pair<size_t, size_t> TopLevelValue(std::string_view text, std::string_view key) {
  size_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const size_t end = StringEnd(text, i);
      if (end == kNone) break;
      const bool named = depth == 1 && text.substr(i + 1, end - i - 1) == key;
      i = end;
      if (!named) continue;
      const size_t colon = SkipSpace(text, end + 1);
      if (colon >= text.size() || text[colon] != ':') continue;
      const size_t start = SkipSpace(text, colon + 1);
      const size_t valueEnd = ValueEnd(text, start);
      if (valueEnd == kNone) break;
      return {start, valueEnd};
    }
    if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
  }
  return {kNone, kNone};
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

std::string ParseJsonDocumentWithout(std::string_view file, std::string_view text,
                                     std::string_view skippedKey, json& out) {
  // The value is cut out of the text with a scan of its brackets and strings (a tenth of
  // the parser's cost per byte) and the rest parsed with null in its place. A document the
  // scan cannot follow is parsed whole, and so is one whose rest does not parse, so that an
  // error names the place in the file itself.
  const auto [start, end] = TopLevelValue(text, skippedKey);
  if (start != kNone) {
    std::string rest;
    rest.reserve(start + 4 + (text.size() - end));
    rest.append(text.substr(0, start)).append("null").append(text.substr(end));
    if (ParseJsonDocument(file, rest, out).empty()) return {};
  }
  return ParseJsonDocument(file, text, out);
}

}  // namespace engine
