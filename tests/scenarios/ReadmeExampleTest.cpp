// The input script example of README.md, run as the README says, against the report it
// promises.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "game/GameProgram.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text of the first ```json block at or after `from`; `from` moves past it.
std::string NextJsonBlock(const std::string& text, size_t& from) {
  const size_t open = text.find("```json", from);
  if (open == std::string::npos) return {};
  const size_t start = text.find('\n', open) + 1;
  const size_t close = text.find("```", start);
  from = close + 3;
  return text.substr(start, close - start);
}

// Words of a command line; double quotes group words.
std::vector<std::string> SplitCommand(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Every member of `promised` is in `actual` with the same value; objects compare by their
// members, recursively.
void ExpectHolds(const json& actual, const json& promised, const std::string& path) {
  if (!promised.is_object()) {
    EXPECT_EQ(actual, promised) << path;
    return;
  }
  ASSERT_TRUE(actual.is_object()) << path;
  for (const auto& [key, value] : promised.items()) {
    ASSERT_TRUE(actual.contains(key)) << path << "/" << key;
    ExpectHolds(actual[key], value, path + "/" + key);
  }
}

TEST(ReadmeExampleTest, TheInputScriptRunsAsTheReadmeSays) {
  const std::string readme = ReadFile(fs::path(FALLLINE_SOURCE_DIR) / "README.md");
  size_t at = readme.find("`--input FILE`");
  ASSERT_NE(at, std::string::npos);
  const std::string script = NextJsonBlock(readme, at);
  ASSERT_NE(script.find("\"events\""), std::string::npos) << script;
  const size_t command = readme.find("`fallline ", at);
  ASSERT_NE(command, std::string::npos);
  const size_t commandEnd = readme.find('`', command + 1);
  std::vector<std::string> args =
      SplitCommand(readme.substr(command + 1, commandEnd - command - 1));
  at = commandEnd;
  const json promised = json::parse(NextJsonBlock(readme, at));

  std::string pattern = (fs::temp_directory_path() / "fallline-readme-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  std::ofstream(dir / "ride.json") << script;
  args.erase(args.begin());  // the program's name
  for (std::string& arg : args)
    if (arg == "ride.json") arg = (dir / "ride.json").string();
  args.insert(args.end(), {"--save", (dir / "progress.db").string()});  // a fresh store

  const engine::Program program = fallline::GameProgram();
  std::ostringstream out, err;
  const int status = engine::RunProgram(args, program, out, err);
  fs::remove_all(dir);
  ASSERT_EQ(status, 0) << err.str();
  const json report = json::parse(out.str());

  ExpectHolds(report, promised, "");
  // A click that finds no button, or any other complaint, means the example has drifted.
  for (const json& line : report["log"]) {
    const std::string text = line.get<std::string>();
    EXPECT_FALSE(text.starts_with("warning: ") || text.starts_with("error: ")) << text;
  }
}

}  // namespace
