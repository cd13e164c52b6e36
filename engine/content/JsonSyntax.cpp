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

// The document builder, except for the value of one key of the top-level object.
class DocumentWithout {
 public:
  DocumentWithout(json& out, std::string_view skippedKey)
      : builder_(out), skippedKey_(skippedKey) {}

  bool null() { return skipping_ ? Skipped() : builder_.null(); }
  bool boolean(bool value) { return skipping_ ? Skipped() : builder_.boolean(value); }
  bool number_integer(json::number_integer_t value) {
    return skipping_ ? Skipped() : builder_.number_integer(value);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return skipping_ ? Skipped() : builder_.number_unsigned(value);
  }
  bool number_float(json::number_float_t value, const std::string& text) {
    return skipping_ ? Skipped() : builder_.number_float(value, text);
  }
  bool string(json::string_t& value) { return skipping_ ? Skipped() : builder_.string(value); }
  bool binary(json::binary_t& value) { return skipping_ ? Skipped() : builder_.binary(value); }
  bool start_object(size_t size) { return Open() || builder_.start_object(size); }
  bool start_array(size_t size) { return Open() || builder_.start_array(size); }
  bool end_object() { return Close() || builder_.end_object(); }
  bool end_array() { return Close() || builder_.end_array(); }
  bool key(json::string_t& name) {
    if (skipping_) return true;
    if (depth_ == 1 && name == skippedKey_) {
      skipping_ = true;
      skippedDepth_ = 0;
      return true;
    }
    return builder_.key(name);
  }
  template <typename Exception>
  bool parse_error(size_t byte, const std::string& token, const Exception& error) {
    return builder_.parse_error(byte, token, error);
  }

  CheckedDocument& builder() { return builder_; }

 private:
  // A scalar read over: the skipped value ends with it when it was the whole value.
  bool Skipped() {
    if (skippedDepth_ == 0) skipping_ = false;
    return true;
  }
  // True when the container is read over.
  bool Open() {
    ++depth_;
    if (!skipping_) return false;
    ++skippedDepth_;
    return true;
  }
  bool Close() {
    --depth_;
    if (!skipping_) return false;
    if (--skippedDepth_ == 0) skipping_ = false;
    return true;
  }

  CheckedDocument builder_;
  std::string_view skippedKey_;
  size_t depth_ = 0;
  size_t skippedDepth_ = 0;
  bool skipping_ = false;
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

template <typename Builder>
std::string Parse(std::string_view file, std::string_view text, json& out, Builder& builder,
                  CheckedDocument& checked) {
  const bool parsed = json::sax_parse(text, &builder);
  if (parsed && !checked.failed) return {};
  out = json();
  return DescribeJsonSyntaxError(file, text, checked.errorByte, checked.message);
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
  return Parse(file, text, out, document, document);
}

std::string ParseJsonDocumentWithout(std::string_view file, std::string_view text,
                                     std::string_view skippedKey, json& out) {
  if (const size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
    return DescribeJsonSyntaxError(
        file, text, deep,
        fmt::format("arrays and objects nested deeper than {} levels", kMaxJsonDepth));
  }
  out = json();
  DocumentWithout document(out, skippedKey);
  return Parse(file, text, out, document, document.builder());
}

}  // namespace engine
