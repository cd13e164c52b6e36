#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

// A JSON-shaped value for the run report: null, a bool, an integer, a 32-bit or 64-bit
// float, a string, an array, or an object whose members keep the order they were set in.
// Game code builds these for its report sections without seeing the JSON library.
class ReportValue {
 public:
  using Array = std::vector<ReportValue>;
  using Object = std::vector<std::pair<std::string, ReportValue>>;
  using Data =
      std::variant<std::monostate, bool, int64_t, float, double, std::string, Array, Object>;

  ReportValue() = default;
  ReportValue(std::nullptr_t) {}
  ReportValue(bool value) : data_(value) {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) ReportValue(I value) : data_(static_cast<int64_t>(value)) {}
  // Written with the fewest digits that read back as the same float ("0.1", not 0.100000001).
  ReportValue(float value) : data_(value) {}
  ReportValue(double value) : data_(value) {}
  ReportValue(std::string value) : data_(std::move(value)) {}
  ReportValue(std::string_view value) : data_(std::string(value)) {}
  ReportValue(const char* value) : data_(std::string(value)) {}
  ReportValue(Array value) : data_(std::move(value)) {}
  ReportValue(Object value) : data_(std::move(value)) {}
  // Vectors are arrays of their float components.
  ReportValue(const glm::vec2& value) : data_(Array{value.x, value.y}) {}
  ReportValue(const glm::vec3& value) : data_(Array{value.x, value.y, value.z}) {}

  static ReportValue MakeArray() { return ReportValue(Array{}); }
  static ReportValue MakeObject() { return ReportValue(Object{}); }

  bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
  bool isArray() const { return std::holds_alternative<Array>(data_); }
  bool isObject() const { return std::holds_alternative<Object>(data_); }
  const Data& data() const { return data_; }

  // Objects (a null value becomes an empty object first): sets `key`, replacing the value of
  // a key already there in its place. Returns this value, for chains of calls.
  ReportValue& Set(std::string_view key, ReportValue value);
  // Arrays (a null value becomes an empty array first): appends. Returns this value.
  ReportValue& Append(ReportValue value);
  // Objects: the member's value, or nullptr.
  const ReportValue* Find(std::string_view key) const;

  bool operator==(const ReportValue&) const = default;

 private:
  Data data_;
};

// The value as JSON text, indented by two spaces, ending without a newline. Numbers are
// written so they read back exactly; non-finite floats are written as null.
std::string ToJson(const ReportValue& value);

}  // namespace engine
