#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"

namespace Plinth::ArrayExtensions {

// Value-returning operations on arrays: each returns a new array and leaves its inputs as
// they are. The `...Into` forms write the same result into `result` instead, reusing its
// storage, for callers that run every frame; `result` must not be one of the inputs.
//
// Arrays are values here, so there is no null array: an absent list of arrays is an empty
// span. The out-of-range trim is reported on the log the caller passes in, since these are
// free functions with no engine of their own.
struct ArrayExtensionsMethods {
  static constexpr const char* kOutOfRangeMessage =
      "Start or End index was out of range, returning empty array";

  // `array` followed by each array of `other`, in order.
  template <typename T>
  static void ConcatArraysInto(const std::vector<T>& array,
                               std::type_identity_t<std::span<const std::vector<T>>> other,
                               std::vector<T>& result) {
    assert(&result != &array);
    size_t length = array.size();
    for (const std::vector<T>& part : other) length += part.size();
    result.clear();
    Reserve(result, length);
    result.insert(result.end(), array.begin(), array.end());
    for (const std::vector<T>& part : other) result.insert(result.end(), part.begin(), part.end());
  }
  template <typename T>
  static std::vector<T> ConcatArrays(const std::vector<T>& array,
                                     std::type_identity_t<std::span<const std::vector<T>>> other) {
    std::vector<T> result;
    ConcatArraysInto(array, other, result);
    return result;
  }

  // `array` followed by `items`.
  template <typename T>
  static void ConcatManyInto(const std::vector<T>& array,
                             std::type_identity_t<std::span<const T>> items,
                             std::vector<T>& result) {
    assert(&result != &array);
    result.clear();
    Reserve(result, array.size() + items.size());
    result.insert(result.end(), array.begin(), array.end());
    result.insert(result.end(), items.begin(), items.end());
  }
  template <typename T>
  static std::vector<T> ConcatMany(const std::vector<T>& array,
                                   std::type_identity_t<std::span<const T>> items) {
    std::vector<T> result;
    ConcatManyInto(array, items, result);
    return result;
  }

  // The elements from `startIndex` to `endIndex`, both included. A negative start counts
  // from 0 and an end past the last element stops there. Empty, with an error line on
  // `log`, when start > end, end < 0 or start >= the length.
  template <typename T>
  static void TrimInto(const std::vector<T>& array, int32_t startIndex, int32_t endIndex,
                       std::vector<T>& result, engine::Log& log) {
    assert(&result != &array);
    result.clear();
    const auto length = static_cast<int32_t>(array.size());
    if (startIndex > endIndex || endIndex < 0 || startIndex >= length) {
      log.Error(kOutOfRangeMessage);
      return;
    }
    // Only an empty array with a negative start gets here with length 0: it clamps to
    // start 0, end -1, so no elements and no log line.
    const int32_t start = Clamp(startIndex, 0, length - 1);
    const int32_t end = Clamp(endIndex, 0, length - 1);
    if (end < start) return;
    Reserve(result, static_cast<size_t>(end - start + 1));
    result.insert(result.end(), array.begin() + start, array.begin() + end + 1);
  }
  template <typename T>
  static std::vector<T> Trim(const std::vector<T>& array, int32_t startIndex, int32_t endIndex,
                             engine::Log& log) {
    std::vector<T> result;
    TrimInto(array, startIndex, endIndex, result, log);
    return result;
  }

  // Everything from `startIndex` to the end.
  template <typename T>
  static void TrimFromIndexInto(const std::vector<T>& array, int32_t startIndex,
                                std::vector<T>& result, engine::Log& log) {
    TrimInto(array, startIndex, static_cast<int32_t>(array.size()) - 1, result, log);
  }
  template <typename T>
  static std::vector<T> TrimFromIndex(const std::vector<T>& array, int32_t startIndex,
                                      engine::Log& log) {
    return Trim(array, startIndex, static_cast<int32_t>(array.size()) - 1, log);
  }

 private:
  // Room for `length` elements, growing by at least half so that an array that grows a
  // little each frame reallocates only now and then.
  template <typename T>
  static void Reserve(std::vector<T>& result, size_t length) {
    if (result.capacity() < length) result.reserve(std::max(length, result.capacity() * 3 / 2));
  }

  // Unlike std::clamp, defined when high < low (an empty array): low wins below, high above.
  static int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
  }
};

}  // namespace Plinth::ArrayExtensions
