#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/content/JsonSyntax.h"

namespace {

using nlohmann::json;

// Leaving a top-level value out gives the document with null in its place; what only looks
// like the key (a value, a nested key, text inside strings) stays.
TEST(JsonSyntaxTest, ADocumentWithoutOneTopLevelValue) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"({"a": 1, "children": [{"children": [2]}, "]}\"", {}], "b": "children"})",
       R"({"a": 1, "children": null, "b": "children"})"},
      {R"({"x": {"children": [1]}, "children":"s\"]"})",
       R"({"x": {"children": [1]}, "children": null})"},
      {R"({"children" : 12.5e1 , "y": true})", R"({"children": null, "y": true})"},
      {R"({"y": [1, 2]})", R"({"y": [1, 2]})"},
      {R"(["children", 3])", R"(["children", 3])"},
  };
  for (const auto& c : cases) {
    json out;
    EXPECT_EQ(engine::ParseJsonDocumentWithout("f.json", c.text, "children", out), "") << c.text;
    EXPECT_EQ(out, json::parse(c.expected)) << c.text;
  }
  // An error is reported where it is in the file, as the whole document's parse says.
  json out;
  const std::string broken = R"({"a": 1, "children": [1, 2], "b": })";
  EXPECT_EQ(engine::ParseJsonDocumentWithout("f.json", broken, "children", out),
            engine::ParseJsonDocument("f.json", broken, out));
}

}  // namespace
