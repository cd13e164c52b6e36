// The program and the level checker against a copy of the game's content, with the test
// courses as levels 1 and 2, and one change.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/App.h"
#include "game/GameProgram.h"
#include "tests/scenarios/TestCourses.h"

namespace {

namespace fs = std::filesystem;

class LevelContentTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fallline-content-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    content = scenario_test::CopyContentWithTestCourses(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  void AddTask(const std::string& levelFile, const nlohmann::json& task) {
    const fs::path file = content / "assets/levels" / levelFile;
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    level["levelTasks"].push_back(task);
    std::ofstream(file) << level.dump(1);
  }

  // Rewrites test course 1's level template through `edit`.
  template <typename Edit>
  void EditCourse1(Edit edit) {
    const fs::path file = content / "templates/levels/level01.json";
    nlohmann::json level = nlohmann::json::parse(std::ifstream(file));
    edit(level);
    std::ofstream(file) << level.dump(1);
  }

  // Exit status and standard error of the game on the content, for one frame.
  int RunGame(std::string& error) {
    const engine::Program program = fallline::GameProgram();
    std::ostringstream out, err;
    const int status = engine::RunProgram({"--headless", "--content", content.string(), "--save",
                                           (dir / "progress.db").string(), "--frames", "1"},
                                          program, out, err);
    error = err.str();
    return status;
  }

  // Exit status and everything the level checker printed.
  int RunChecker(const std::string& arguments, std::string& output) {
    const std::string command = std::string(CHECK_LEVELS_PROGRAM) + " --content '" +
                                content.string() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
  fs::path content;
};

TEST_F(LevelContentTest, ALevelWithMoreTasksThanTheScreensShowIsRefused) {
  // Level 2 lists two tasks; a third would count towards the pack yet never be shown.
  AddTask("level02.json", {{"taskType", "JumpCount"}, {"required", 2}});
  const std::string line =
      (content / "templates/levels/level02.json").generic_string() +
      ": /components/0: levelData \"assets/levels/level02.json\" lists 3 tasks in /levelTasks; "
      "the start and finish screens show and credit only the first 2\n";

  std::string error;
  EXPECT_EQ(RunGame(error), 2);
  EXPECT_EQ(error, line);

  std::string output;
  EXPECT_EQ(RunChecker("--levels 1", output), 2);
  EXPECT_EQ(output, "check_levels: " + line);
}

TEST_F(LevelContentTest, RidingWithoutSteeringPassesOnlyWhereItCannotFinish) {
  // Test course 2 has a tree on the straight line down; test course 1 has none.
  std::string output;
  EXPECT_EQ(RunChecker("--no-steer --levels 2", output), 0);
  EXPECT_NE(output.find("level  2  needs steering: the rider crashed into \"Tree 5\""),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("1 of 1 levels need steering at 60 fps\n"), std::string::npos) << output;

  output.clear();
  EXPECT_EQ(RunChecker("--no-steer --levels 1-2", output), 1);
  EXPECT_NE(output.find("level  1  finished WITHOUT steering"), std::string::npos) << output;
  EXPECT_NE(output.find("1 of 2 levels need steering at 60 fps; finished without steering: 1\n"),
            std::string::npos)
      << output;
}

TEST_F(LevelContentTest, TheAutopilotSteersOutOfARampItCameAtTooSlowlyToClimb) {
  // Test course 1's first ramp moved to just below the start: the rider reaches it too slowly
  // to get over, rolls back and stands pressed against its foot.
  EditCourse1([](nlohmann::json& level) {
    for (nlohmann::json& child : level["children"])
      if (child.value("name", "") == "Ramp 1") child["position"] = {0, -8, 0};
  });

  std::string output;
  EXPECT_EQ(RunChecker("--levels 1", output), 0);
  EXPECT_NE(output.find("level  1  finished"), std::string::npos) << output;
}

TEST_F(LevelContentTest, TheAutopilotRidesRoundWhereItCrashedOnAnEarlierRide) {
  // A lane of rocks turned across test course 1's line: riding straight at it ends among its
  // rocks; a later ride keeps away from where the first one crashed.
  EditCourse1([](nlohmann::json& level) {
    level["children"].push_back({{"name", "Lane"},
                                 {"template", "templates/course/ridge_lane.json"},
                                 {"position", {0, -120, 0}},
                                 {"rotation", {0, 0, 30}}});
  });

  std::string output;
  EXPECT_EQ(RunChecker("--levels 1", output), 0);
  EXPECT_NE(output.find("level  1  finished"), std::string::npos) << output;
}

TEST_F(LevelContentTest, ReportsGoIntoTheFolderOnePerLevel) {
  const fs::path reports = dir / "reports";
  std::string output;
  EXPECT_EQ(RunChecker("--no-steer --levels 2 --reports '" + reports.string() + "'", output), 2);
  EXPECT_EQ(output, "check_levels: --reports " + reports.string() + ": not a folder\n");

  fs::create_directory(reports);
  output.clear();
  EXPECT_EQ(RunChecker("--no-steer --levels 2 --reports '" + reports.string() + "'", output), 0)
      << output;
  // Only the level ridden, with the report of its ride.
  EXPECT_EQ(std::distance(fs::directory_iterator(reports), fs::directory_iterator()), 1);
  const nlohmann::json report = nlohmann::json::parse(std::ifstream(reports / "level-2.json"));
  EXPECT_EQ(report["game"]["levelIndex"], 1);
  EXPECT_NE(report["autopilot"]["lastCrash"].get<std::string>().find("\"Tree 5\""),
            std::string::npos)
      << report["autopilot"].dump();
}

}  // namespace
