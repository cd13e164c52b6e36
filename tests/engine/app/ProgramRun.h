#pragma once

// Runs the program in-process with captured streams, in a temporary folder of its own,
// with the sample module and the sample scene.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "game/sample/SampleModule.h"

namespace app_test {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fallline-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // The sample scene as it is shipped, alone in a content root of its own: the rest of
    // the shipped content needs the game's modules.
    content = dir / "sample-content";
    std::filesystem::create_directories(content / "scenes");
    std::filesystem::copy_file(
        std::filesystem::path(FALLLINE_SOURCE_DIR) / "content" / "scenes" / "Sample.json",
        content / "scenes" / "Sample.json");
    std::ofstream(content / "scenes.json") << R"({"scenes": ["Sample"]})";
    program.modules = {&fallline::sample::RegisterSampleModule};
    program.bundledContent = content;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Adds --save in the temporary folder unless the arguments name a store file.
  RunResult Run(std::vector<std::string> args) {
    bool hasSave = false;
    for (const std::string& arg : args) hasSave = hasSave || arg == "--save";
    if (!hasSave) args.insert(args.end(), {"--save", (dir / "progress.db").string()});
    std::ostringstream out, err;
    RunResult result;
    result.status = engine::RunProgram(args, program, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::filesystem::path Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = dir / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

  std::filesystem::path dir;
  std::filesystem::path content;  // the sample scene's content root
  engine::Program program;
};

}  // namespace app_test
