// Whole runs of the game scene, headless, with scripted drags, on the test courses.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/app/App.h"
#include "game/GameProgram.h"
#include "tests/scenarios/TestCourses.h"

namespace {

class RiderScenarioTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-courses-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    contentDir = pattern;
    content = scenario_test::CopyContentWithTestCourses(contentDir);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(contentDir); }

  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-scenario-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    program = fallline::GameProgram();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The report of a headless run of `scene` with a script of tests/scenarios (none when the
  // name is empty).
  nlohmann::json Run(const std::string& seconds, std::string* text = nullptr,
                     const std::string& scriptName = "steer_right.json",
                     std::vector<std::string> extra = {}) {
    std::ostringstream out, err;
    std::vector<std::string> args = {"--headless", "--content", content.string(),
                                     "--save",     (dir / "progress.db").string(),
                                     "--report",   "-"};
    if (!seconds.empty()) args.insert(args.end(), {"--seconds", seconds});
    if (!scene.empty()) {
      args.push_back("--scene");
      args.push_back(scene);
    }
    if (!scriptName.empty()) {
      args.push_back("--input");
      args.push_back(
          (std::filesystem::path(FALLLINE_SOURCE_DIR) / "tests/scenarios" / scriptName).string());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const int status = engine::RunProgram(args, program, out, err);
    EXPECT_EQ(status, 0) << err.str();
    if (text) *text = out.str();
    return nlohmann::json::parse(out.str());
  }

  // Forgets what earlier runs of the test saved; recordings (.frames) stay.
  void FreshStore() {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".frames") std::filesystem::remove_all(entry.path());
    }
  }

  static inline std::filesystem::path contentDir;
  static inline std::filesystem::path content;
  std::filesystem::path dir;
  engine::Program program;
  std::string scene = "Test Level";  // empty: the program's first scene, the menu
};

TEST_F(RiderScenarioTest, TheRiderWaitsForTheFirstTouchThenSteersAsTheDragsAsk) {
  // The start screen is up after 1.5 s; the script's first touch comes at 2 s.
  const nlohmann::json waiting = Run("1.9");
  EXPECT_EQ(waiting["timeScale"], 0.0);
  EXPECT_EQ(waiting["game"]["state"], "None");
  EXPECT_EQ(waiting["game"]["rider"]["speed"], 0.0);

  // The finger went down at 2 s and moved 120 px left by 4.5 s: the board turned towards +X.
  const nlohmann::json turned = Run("5");
  const auto& rider = turned["game"]["rider"];
  EXPECT_EQ(turned["timeScale"], 1.0);
  EXPECT_GT(rider["angle"].get<float>(), 30.0f);
  EXPECT_GT(rider["position"][0].get<float>(), 1.0f);
  EXPECT_LT(rider["position"][1].get<float>(), -10.0f);
  EXPECT_NEAR(rider["position"][2].get<float>(), 0.5f, 0.05f);  // sliding on the surface

  // Then 180 px right of that: the board points the other way and the rider swings back.
  const nlohmann::json back = Run("10.5");
  EXPECT_LT(back["game"]["rider"]["angle"].get<float>(), 0.0f);
  EXPECT_LT(back["game"]["rider"]["position"][1].get<float>(),
            rider["position"][1].get<float>() - 40.0f);
  EXPECT_EQ(back["game"]["levelIndex"], 0);
  EXPECT_EQ(back["game"]["attempt"], 1);
}

TEST_F(RiderScenarioTest, ARampJumpFeedsTheTasksAndTheRaceClockRuns) {
  const nlohmann::json report = Run("9.5", nullptr, "straight_down.json");
  const auto& game = report["game"];
  EXPECT_EQ(game["state"], "Normal");
  EXPECT_NEAR(game["raceTime"].get<float>(), 7.5f, 0.03f);  // from the touch at 2 s
  ASSERT_EQ(game["tasks"].size(), 2u);
  EXPECT_EQ(game["tasks"][0]["taskType"], "FinishTime");
  EXPECT_NEAR(game["tasks"][0]["value"].get<float>(), game["raceTime"].get<float>(), 1e-4f);
  EXPECT_EQ(game["tasks"][1]["taskType"], "JumpCount");
  EXPECT_EQ(game["tasks"][1]["value"], 1.0);
}

TEST_F(RiderScenarioTest, StraightDownTheFirstCourseCrossesTheFinishLine) {
  const nlohmann::json report = Run("31.5", nullptr, "straight_down.json");
  EXPECT_EQ(report["game"]["state"], "Finished");
  EXPECT_TRUE(report["game"]["rider"]["isFinished"].get<bool>());
  EXPECT_FALSE(report["game"]["rider"]["isDead"].get<bool>());
}

TEST_F(RiderScenarioTest, AfterTheFinishTheReportKeepsTheTasksTheAttemptWasScoredWith) {
  // The rider rides on past the finish line and keeps jumping; the score stands.
  const nlohmann::json justAfter = Run("31.5", nullptr, "straight_down.json");
  FreshStore();
  const nlohmann::json later = Run("45", nullptr, "straight_down.json");
  for (const nlohmann::json* report : {&justAfter, &later}) {
    const auto& game = (*report)["game"];
    ASSERT_EQ(game["state"], "Finished");
    ASSERT_EQ(game["tasks"].size(), 2u);
    EXPECT_EQ(game["tasks"][0]["taskType"], "FinishTime");
    EXPECT_EQ(game["tasks"][0]["value"], game["raceTime"]);
  }
  EXPECT_EQ(later["game"]["tasks"], justAfter["game"]["tasks"]);
  EXPECT_EQ(later["store"], justAfter["store"]);
}

TEST_F(RiderScenarioTest, OnTheSecondCourseTheRiderCrashesAndTheLevelIsRebuiltInPlace) {
  const std::vector<std::string> secondLevel = {"--store", "currentlevel=1"};
  const nlohmann::json crashed = Run("16.5", nullptr, "straight_down.json", secondLevel);
  const auto& game = crashed["game"];
  EXPECT_EQ(game["levelIndex"], 1);
  EXPECT_EQ(game["state"], "Lost");
  EXPECT_TRUE(game["rider"]["isDead"].get<bool>());
  ASSERT_EQ(game["tasks"].size(), 2u);
  EXPECT_EQ(game["tasks"][0]["taskType"], "CollectCheckpoints");
  EXPECT_GE(game["tasks"][0]["value"].get<float>(), 1.0f);
  EXPECT_EQ(game["tasks"][1]["taskType"], "FinishTime");
  EXPECT_LT(game["raceTime"].get<float>(), 16.0f);  // the race clock stopped at the crash
  EXPECT_EQ(game["tasks"][1]["value"], game["raceTime"]);

  // Two seconds after the crash the course is rebuilt and the start screen waits.
  FreshStore();
  const nlohmann::json rebuilt = Run("19", nullptr, "straight_down.json", secondLevel);
  EXPECT_EQ(rebuilt["game"]["state"], "Start");
  EXPECT_FALSE(rebuilt["game"]["rider"]["isDead"].get<bool>());
  EXPECT_EQ(rebuilt["game"]["raceTime"], 0.0);
  EXPECT_EQ(rebuilt["timeScale"], 0.0);
  for (const auto& task : rebuilt["game"]["tasks"]) EXPECT_EQ(task["value"], 0.0) << task;
  EXPECT_EQ(rebuilt["store"], nlohmann::json({{"currentlevel", 1}, {"level1attempts", 2}}));
  EXPECT_EQ(rebuilt["analytics"], nlohmann::json::parse(R"([
      {"event": "GameStart"},
      {"event": "LevelStart", "level": 2, "attempt": 1},
      {"event": "LevelFail", "level": 2, "attempt": 1}])"));
}

TEST_F(RiderScenarioTest, ATapAfterTheFinishScreensTallyLeavesTheGameAtNormalSpeed) {
  // The tally is over by 30 s; the script taps at 40 s, then goes home at 42 s.
  const nlohmann::json tapped = Run("41", nullptr, "tap_after_the_tally.json");
  EXPECT_EQ(tapped["game"]["state"], "Finished");
  EXPECT_EQ(tapped["timeScale"], 1.0);

  FreshStore();
  const nlohmann::json home = Run("46", nullptr, "tap_after_the_tally.json");
  EXPECT_EQ(home["scenesLoaded"], nlohmann::json({"Test Level", "Menu"}));
  EXPECT_EQ(home["timeScale"], 1.0);
}

TEST_F(RiderScenarioTest, TheSameScriptGivesTheSameReportByteForByte) {
  std::string first, second;
  Run("7.5", &first);
  Run("7.5", &second);
  EXPECT_EQ(first, second);
}

TEST_F(RiderScenarioTest, ARecordedRunReplaysToTheSameReport) {
  // A scripted session from the menu, and the autopilot on the first level: the replay
  // gets the recorded frames only, with neither the script nor the built-in player.
  const std::string recording = (dir / "run.frames").string();
  scene.clear();
  std::string scripted, replayed;
  Run("60", &scripted, "crash_finish_next_menu.json", {"--record", recording});
  FreshStore();
  Run("60", &replayed, "", {"--replay", recording});
  EXPECT_EQ(scripted, replayed);

  scene = "Test Level";
  FreshStore();
  nlohmann::json piloted = Run("50", nullptr, "", {"--autopilot", "--record", recording});
  EXPECT_EQ(piloted["autopilot"]["finished"], true);
  // What the built-in player says of itself is all that the replay lacks.
  piloted.erase("autopilot");
  auto& log = piloted["log"];
  log.erase(std::remove_if(log.begin(), log.end(),
                           [](const nlohmann::json& line) {
                             return line.get<std::string>().starts_with("info: Autopilot");
                           }),
            log.end());
  FreshStore();
  // Without --seconds the replay runs to the end of the recording.
  EXPECT_EQ(Run("", nullptr, "", {"--replay", recording}), piloted);
}

TEST_F(RiderScenarioTest, TheAutopilotFinishesTheFirstLevelFromAFreshStore) {
  const nlohmann::json report = Run("120", nullptr, "", {"--autopilot"});
  EXPECT_EQ(report["autopilot"]["finished"], true);
  EXPECT_GT(report["autopilot"]["clearance"].get<float>(), 0.0f);  // no hazard touched
  const auto& game = report["game"];
  EXPECT_EQ(game["state"], "Finished");
  for (const auto& task : game["tasks"]) EXPECT_TRUE(task["isCompleted"].get<bool>()) << task;
  EXPECT_EQ(report["store"], nlohmann::json({{"hintsteershown", 1},
                                             {"level0attempts", 1},
                                             {"level0besttime", 2708},
                                             {"level0completed", 0},
                                             {"level0tasks", 3}}));
  const nlohmann::json expected = nlohmann::json::parse(R"([
      {"event": "GameStart"},
      {"event": "LevelStart", "level": 1, "attempt": 1},
      {"event": "LevelComplete", "level": 1, "attempt": 1},
      {"event": "Design", "id": "Level1:Task1", "value": 0.0},
      {"event": "Design", "id": "Level1:Task2", "value": 0.0},
      {"event": "Design", "id": "Level1:Task3", "value": 0.0}])");
  EXPECT_EQ(report["analytics"], expected);
}

TEST_F(RiderScenarioTest, TheAutopilotReportsWhyALevelWasNotFinished) {
  const nlohmann::json report = Run("12", nullptr, "", {"--autopilot"});
  EXPECT_EQ(report["autopilot"]["finished"], false);
  EXPECT_EQ(report["autopilot"]["reason"], "the run ended before the finish line");
}

TEST_F(RiderScenarioTest, AWholeSessionFromTheMenuThroughACrashAFinishAndTheNextLevel) {
  // The script taps level 1 on the menu, steers into the first tree, rides the rebuilt
  // level straight down to the finish, taps "Next", and goes home from level 2's start.
  scene.clear();
  const nlohmann::json report = Run("60", nullptr, "crash_finish_next_menu.json");
  EXPECT_EQ(report["scenesLoaded"], nlohmann::json({"Menu", "Test Level", "Test Level", "Menu"}));
  EXPECT_EQ(report["scene"], "Menu");
  EXPECT_EQ(report["timeScale"], 1.0);  // left from the paused start screen
  // Finishing stores the attempt number the scene was loaded with again.
  EXPECT_EQ(report["store"], nlohmann::json({{"currentlevel", 1},
                                             {"hintsteershown", 1},
                                             {"level0attempts", 1},
                                             {"level0besttime", 2380},  // hundredths
                                             {"level0completed", 0},
                                             {"level0tasks", 3}}));
  EXPECT_EQ(report["analytics"], nlohmann::json::parse(R"([
      {"event": "GameStart"},
      {"event": "LevelStart", "level": 1, "attempt": 1},
      {"event": "LevelFail", "level": 1, "attempt": 1},
      {"event": "LevelStart", "level": 1, "attempt": 1},
      {"event": "LevelComplete", "level": 1, "attempt": 1},
      {"event": "Design", "id": "Level1:Task1", "value": 0.0},
      {"event": "Design", "id": "Level1:Task2", "value": 0.0},
      {"event": "Design", "id": "Level1:Task3", "value": 0.0}])"));
  // The services started with the first game scene and kept running.
  const auto& log = report["log"];
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const nlohmann::json& line) {
                            return line.get<std::string>().starts_with("info: Attribution started");
                          }),
            1);
}

TEST_F(RiderScenarioTest, TheAutopilotStartsFromTheMenu) {
  scene.clear();
  const nlohmann::json report = Run("60", nullptr, "", {"--autopilot"});
  EXPECT_EQ(report["scenesLoaded"], nlohmann::json({"Menu", "Test Level"}));
  EXPECT_EQ(report["autopilot"]["finished"], true);
}

TEST_F(RiderScenarioTest, TheAutopilotStartsTheNextLevelOnceTheFirstIsDone) {
  scene.clear();
  const nlohmann::json report =
      Run("60", nullptr, "", {"--autopilot", "--store", "level0completed=1"});
  bool choseTheSecond = false;
  for (const nlohmann::json& line : report["log"])
    choseTheSecond = choseTheSecond || line == "info: Autopilot: chose level 2";
  EXPECT_TRUE(choseTheSecond);
  EXPECT_EQ(report["scenesLoaded"], nlohmann::json({"Menu", "Test Level"}));
  EXPECT_EQ(report["store"]["currentlevel"], 1);
}

}  // namespace
