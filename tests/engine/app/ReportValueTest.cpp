/*
 * Pins down the JSON text written for an engine::ReportValue: member order, indentation, string
 * escapes, and numbers that are short yet read back unchanged.
 */
#include <gtest/gtest.h>

#include "engine/app/ReportValue.h"

namespace {

TEST(ReportValueTest, JsonKeepsMemberOrderAndWritesNumbersThatReadBackExactly) {
  engine::ReportValue value;
  value.Set("zeta", 0.1f);
  value.Set("alpha", 1.0 / 3.0);
  // Above 2^53, so it must stay an integer: passed through a double it would come out as
  // 18446744073709552.
  value.Set("count", uint64_t{18446744073709551ull});
  value.Set("zeta", 2.5f);  // replaced in place
  value.Set("nan", std::numeric_limits<float>::quiet_NaN());
  value.Set("text", "tab\there \"quoted\" \x01");
  value.Set("position", glm::vec3(1.0f, -0.25f, 3e-8f));
  value.Set("list", engine::ReportValue::MakeArray().Append(true));
  EXPECT_EQ(engine::ToJson(value),
            "{\n"
            "  \"zeta\": 2.5,\n"
            "  \"alpha\": 0.3333333333333333,\n"
            "  \"count\": 18446744073709551,\n"
            "  \"nan\": null,\n"
            "  \"text\": \"tab\\there \\\"quoted\\\" \\u0001\",\n"
            "  \"position\": [\n"
            "    1.0,\n"
            "    -0.25,\n"
            "    3e-08\n"
            "  ],\n"
            "  \"list\": [\n"
            "    true\n"
            "  ]\n"
            "}");
  EXPECT_EQ(engine::ToJson(engine::ReportValue(0.1f)), "0.1");
  // 2^24 + 1 does not fit a float; the literal itself already rounds to 16777216.
  EXPECT_EQ(engine::ToJson(engine::ReportValue(16777217.0f)), "16777216.0");
}

}  // namespace
