#include "engine/app/ReportValue.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

// nlohmann-json stores floating values as doubles and prints the shortest text that reads
// back as that double, so a float would come out as 0.10000000149011612. Going through
// the float's own shortest text gives the double that prints as "0.1" and still reads
// back as the same float. fmt's shortest form has the same digits as std::to_chars on
// every standard library, including those without floating-point to_chars.
double FloatAsShortestDouble(float value) {
  char text[32];
  const auto result = fmt::format_to_n(text, sizeof text - 1, "{}", value);
  *result.out = '\0';
  return std::strtod(text, nullptr);
}

Json ToJsonTree(const ReportValue& value) {
  return std::visit(
      [](const auto& data) -> Json {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, float>) {
          if (!std::isfinite(data)) return nullptr;
          return FloatAsShortestDouble(data);
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(data)) return nullptr;
          return data;
        } else if constexpr (std::is_same_v<T, ReportValue::Array>) {
          Json array = Json::array();
          for (const ReportValue& element : data) array.push_back(ToJsonTree(element));
          return array;
        } else if constexpr (std::is_same_v<T, ReportValue::Object>) {
          Json object = Json::object();
          for (const auto& [key, member] : data) object[key] = ToJsonTree(member);
          return object;
        } else {
          return data;
        }
      },
      value.data());
}

}  // namespace

ReportValue& ReportValue::Set(std::string_view key, ReportValue value) {
  if (isNull()) data_ = Object{};
  auto* object = std::get_if<Object>(&data_);
  if (!object) throw std::logic_error("ReportValue::Set on a value that is not an object");
  for (auto& [existing, member] : *object) {
    if (existing == key) {
      member = std::move(value);
      return *this;
    }
  }
  object->emplace_back(std::string(key), std::move(value));
  return *this;
}

ReportValue& ReportValue::Append(ReportValue value) {
  if (isNull()) data_ = Array{};
  auto* array = std::get_if<Array>(&data_);
  if (!array) throw std::logic_error("ReportValue::Append on a value that is not an array");
  array->push_back(std::move(value));
  return *this;
}

const ReportValue* ReportValue::Find(std::string_view key) const {
  const auto* object = std::get_if<Object>(&data_);
  if (!object) return nullptr;
  for (const auto& [existing, member] : *object) {
    if (existing == key) return &member;
  }
  return nullptr;
}

std::string ToJson(const ReportValue& value) {
  // Log lines may carry bytes that are not UTF-8 (a file name, say): replace them rather
  // than lose the report.
  return ToJsonTree(value).dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
