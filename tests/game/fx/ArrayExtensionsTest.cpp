/*
 * Checks the helpers that trim and concatenate vectors. A table of cases runs through one
 * parameterized test, which picks between the two trimming calls by a marker in the end field,
 * then compares the result, the untouched input and the errors logged by a fresh engine. Separate
 * tests cover the concatenations that return a new vector and the Into forms that overwrite one
 * the caller reuses.
 */
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/core/Engine.h"
#include "game/core/fx/ArrayExtensions.h"

using Plinth::ArrayExtensions::ArrayExtensionsMethods;

namespace {

// Compared in full with the logged text, so rewording the message in the helper fails the cases
// that expect an error.
constexpr const char* kOutOfRange = "Start or End index was out of range, returning empty array";

struct TrimCase {
  const char* name;
  std::vector<int32_t> array;
  int32_t start;
  int32_t end;  // kToEnd: TrimFromIndex
  std::vector<int32_t> expected;
  // Kept apart from expected because an empty result does not imply an error:
  // EmptyWithNegativeStart expects both an empty vector and a silent log.
  bool logs;
};

// Must be a value no case needs as a real end. -1 would not do, since EndBelowZero passes it to
// Trim.
constexpr int32_t kToEnd = INT32_MIN;

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TrimCase.
void PrintTo(const TrimCase& c, std::ostream* os) {
  *os << c.name;
}

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, ReturnsTheInclusiveRangeOrLogsAndReturnsEmpty) {
  const TrimCase& c = GetParam();
  engine::Engine engine;
  const std::vector<int32_t> input = c.array;
  const std::vector<int32_t> result =
      c.end == kToEnd ? ArrayExtensionsMethods::TrimFromIndex(input, c.start, engine.log())
                      : ArrayExtensionsMethods::Trim(input, c.start, c.end, engine.log());
  EXPECT_EQ(result, c.expected);
  EXPECT_EQ(input, c.array);  // the input is left as it was

  std::vector<engine::LogLine> errors;
  for (const engine::LogLine& line : engine.log().Lines())
    if (line.level == engine::LogLevel::Error) errors.push_back(line);
  if (c.logs) {
    // ASSERT rather than EXPECT, so the test stops before errors[0] is read from an empty vector.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, kOutOfRange);
  } else {
    EXPECT_TRUE(errors.empty());
  }
}

// Negative starts are clamped to 0, not counted from the back: start -3 with end 1 gives elements
// 0 and 1, {10, 11}. The names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    testing::Values(
        TrimCase{"FromIndexKeepsTheTail", {1, 2, 3, 4}, 2, kToEnd, {3, 4}, false},
        TrimCase{"FromIndexOfEmpty", {}, 0, kToEnd, {}, true},
        TrimCase{"FromNegativeIndexOfEmpty", {}, -2, kToEnd, {}, true},
        TrimCase{"FromIndexAtLength", {1, 2, 3}, 3, kToEnd, {}, true},
        TrimCase{"FromNegativeIndexKeepsAll", {1, 2, 3}, -1, kToEnd, {1, 2, 3}, false},
        TrimCase{"NegativeStartCountsFromZero", {10, 11, 12, 13, 14}, -3, 1, {10, 11}, false},
        TrimCase{"EndPastTheLastStopsThere", {10, 11, 12, 13, 14}, 1, 99, {11, 12, 13, 14}, false},
        TrimCase{"SingleElement", {10, 11, 12, 13, 14}, 4, 4, {14}, false},
        TrimCase{"StartAfterEnd", {10, 11, 12, 13, 14}, 3, 2, {}, true},
        TrimCase{"StartAtLength", {10, 11, 12}, 3, 5, {}, true},
        TrimCase{"EndBelowZero", {10, 11, 12}, -5, -1, {}, true},
        // Not out of range by the rule, and clamping leaves nothing to copy.
        TrimCase{"EmptyWithNegativeStart", {}, -1, 3, {}, false}),
    [](const testing::TestParamInfo<TrimCase>& info) { return info.param.name; });

TEST(ArrayExtensionsTest, ConcatArraysAppendsEachArrayInOrder) {
  const std::vector<int32_t> array{1, 2};
  const std::vector<std::vector<int32_t>> others{{3}, {}, {4, 5}};
  EXPECT_EQ(ArrayExtensionsMethods::ConcatArrays(array, others),
            (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // An empty (or absent) list of arrays gives a copy of the array.
  EXPECT_EQ(ArrayExtensionsMethods::ConcatArrays(array, {}), array);
  EXPECT_EQ(array, (std::vector<int32_t>{1, 2}));
}

TEST(ArrayExtensionsTest, ConcatManyAppendsTheItems) {
  const std::vector<glm::vec3> array{{1, 0, 0}, {2, 0, 0}};
  const std::vector<glm::vec3> items{{3, 0, 0}};
  EXPECT_EQ(ArrayExtensionsMethods::ConcatMany(array, items),
            (std::vector<glm::vec3>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(ArrayExtensionsMethods::ConcatMany(array, {}), array);
}

TEST(ArrayExtensionsTest, IntoFormsReplaceWhatTheResultHeld) {
  engine::Engine engine;
  // Longer than the results written below, so leftover elements would show up in the comparisons.
  std::vector<int32_t> result{9, 9, 9, 9, 9, 9, 9};
  ArrayExtensionsMethods::ConcatManyInto(std::vector<int32_t>{1}, std::vector<int32_t>{2}, result);
  EXPECT_EQ(result, (std::vector<int32_t>{1, 2}));
  ArrayExtensionsMethods::TrimFromIndexInto(std::vector<int32_t>{1, 2, 3}, 1, result, engine.log());
  EXPECT_EQ(result, (std::vector<int32_t>{2, 3}));
  // Start 5 is past the single element, and result still holds {2, 3} here, so an early return
  // without clearing would be caught.
  ArrayExtensionsMethods::TrimFromIndexInto(std::vector<int32_t>{1}, 5, result, engine.log());
  EXPECT_TRUE(result.empty());  // out of range empties the result too
}

}  // namespace
