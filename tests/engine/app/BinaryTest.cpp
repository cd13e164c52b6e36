// Runs the real fallline executable as a child process.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ProgramRun.h"

namespace {

struct ChildResult {
  // Stays -1 when popen fails or the shell is ended by a signal. Real exit codes run from 0 to
  // 255, so a test that expects 0 cannot pass by accident.
  int status = -1;
  std::string out;
};

// Appends `arg` in single quotes for the shell.
void AppendQuoted(std::string& command, const std::string& arg) {
  command.push_back('\'');
  for (char c : arg) {
    if (c == '\'') {
      // The shell knows no escape inside single quotes, so the string is closed, an escaped quote
      // is added and the string is opened again: it's becomes 'it'\''s'.
      command.append("'\\''");
    } else {
      command.push_back(c);
    }
  }
  command.push_back('\'');
}

// Captures standard output only; standard error goes wherever the test's own goes.
ChildResult RunBinary(const std::vector<std::string>& args) {
  std::string command;
  AppendQuoted(command, FALLLINE_BINARY);
  for (const std::string& arg : args) {
    command.push_back(' ');
    AppendQuoted(command, arg);
  }
  ChildResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  // Waits for the child. The pipe has been read to its end by then, so the child cannot hang on a
  // full pipe.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Gives an empty string for a file that cannot be opened.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class BinaryTest : public app_test::ProgramTest {
 protected:
  // A report from a fresh store file.
  std::string Report(const std::string& name, const std::string& seed, const std::string& script) {
    // The name must differ for each call in a test: the sample counts its runs in the store, so a
    // shared store file would make two equal runs report different counts.
    const std::filesystem::path report = dir / (name + ".json");
    const ChildResult result = RunBinary(
        {"--headless", "--content", content.string(), "--seconds", "2.5", "--seed", seed, "--input",
         script, "--save", (dir / (name + ".db")).string(), "--report", report.string()});
    EXPECT_EQ(result.status, 0);
    return ReadFile(report);
  }
};

TEST_F(BinaryTest, SameSeedAndScriptGiveByteIdenticalReports) {
  const std::string script = Write("script.json", R"({"events": [
      {"t": 0.5, "type": "down", "id": 0, "x": 360, "y": 900},
      {"t": 0.7, "type": "drag", "id": 0, "x": 420, "y": 880},
      {"t": 1.0, "type": "up", "id": 0}]})")
                                 .string();
  const std::string first = Report("first", "7", script);
  const std::string second = Report("second", "7", script);
  // A missing report reads as an empty string, and two of those would compare equal.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  // The seed reaches the engine's generator.
  EXPECT_NE(Report("other", "8", script), first);
}

TEST_F(BinaryTest, FramesReportOnStandardOutput) {
  // With "-" the report goes to standard output, and parse throws if anything else is printed
  // there.
  const ChildResult result =
      RunBinary({"--headless", "--content", content.string(), "--frames", "10", "--save",
                 (dir / "progress.db").string(), "--report", "-"});
  ASSERT_EQ(result.status, 0);
  const auto report = nlohmann::json::parse(result.out);
  EXPECT_EQ(report["frames"], 10);
  EXPECT_EQ(report["scene"], "Sample");
}

}  // namespace
