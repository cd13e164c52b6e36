// Recorded runs played back: the same game, byte for byte, or one line saying why not.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/platform/FrameRecording.h"
#include "engine/store/Store.h"
#include "game/GameProgram.h"
#include "game/core/data/BestRun.h"
#include "tests/scenarios/TestCourses.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = 0;
  std::string out;
  std::string err;
};

// A top-level section of a report as it was written, from its key to the next one.
std::string Section(const std::string& report, const std::string& key) {
  const std::string start = "\n  \"" + key + "\": ";
  const size_t begin = report.find(start);
  if (begin == std::string::npos) return {};
  const size_t end = report.find("\n  \"", begin + start.size());
  return report.substr(begin, end - begin);
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReplayTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fallline-replay-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    program = fallline::GameProgram();
    content = scenario_test::CopyContentWithTestCourses(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--headless", "--content", content.string()});
    Result result;
    std::ostringstream out, err;
    result.status = engine::RunProgram(args, program, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
  }

  std::string Script(const std::string& name) const {
    return (fs::path(FALLLINE_SOURCE_DIR) / "tests/scenarios" / name).string();
  }

  fs::path dir;
  fs::path content;  // the game's, with the test courses as levels 1 and 2
  engine::Program program;
};

TEST_F(ReplayTest, ACrashAFinishAndASessionAcrossARebuildReplayToTheSameGame) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* expect;  // in the ridden run's game section, so the case is what it says
  };
  const Case cases[] = {
      {"crash",
       {"--scene", "Test Level", "--store", "currentlevel=1", "--input",
        Script("straight_down.json"), "--seconds", "16.5"},
       "\"isDead\": true"},
      {"finish", {"--scene", "Test Level", "--autopilot", "--seconds", "40"},
       "\"state\": \"Finished\""},
      // From the menu: a crash, the level rebuilt in place, a finish on the rebuilt course.
      {"rebuild", {"--input", Script("crash_finish_next_menu.json"), "--seconds", "45"},
       "\"attempt\": 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path save = dir / (std::string(c.name) + ".db");
    const fs::path recording = dir / (std::string(c.name) + ".rec");
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--save", save.string(), "--record", recording.string(), "--report",
                             "-"});
    const Result ridden = Run(args);
    ASSERT_EQ(ridden.status, 0) << ridden.err;
    const std::string game = Section(ridden.out, "game");
    ASSERT_THAT(game, testing::HasSubstr(c.expect));

    // The replay keeps no progress: the store file stays as the ride left it.
    const std::string savedBytes = ReadFile(save);
    const Result replayed =
        Run({"--replay", recording.string(), "--save", save.string(), "--report", "-"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(Section(replayed.out, "game"), game);
    EXPECT_EQ(Section(replayed.out, "store"), Section(ridden.out, "store"));
    EXPECT_EQ(Section(replayed.out, "analytics"), Section(ridden.out, "analytics"));
    EXPECT_EQ(ReadFile(save), savedBytes);
  }
  // The session's report also holds the death before the finish.
  const Result session = Run({"--replay", (dir / "rebuild.rec").string(), "--report", "-"});
  EXPECT_THAT(Section(session.out, "analytics"), testing::HasSubstr("LevelFail"));
  EXPECT_THAT(Section(session.out, "game"), testing::HasSubstr("\"state\": \"Finished\""));
}

TEST_F(ReplayTest, ARecordingOfOtherContentOrAnotherVersionIsRefusedInOneLine) {
  const fs::path recording = dir / "run.rec";
  ASSERT_EQ(Run({"--scene", "Test Level", "--seconds", "2", "--save", (dir / "p.db").string(),
                 "--record", recording.string()})
                .status,
            0);
  const std::string bytes = ReadFile(recording);
  struct Case {
    std::string from, to, message;
  };
  const size_t contentAt = bytes.find("\ncontent ") + 9;
  const std::string content = bytes.substr(contentAt, 16);
  const Case cases[] = {
      {"\nversion ", "\nversion 0.0.", "recorded by version 0.0."},
      {"\ncontent " + content, "\ncontent 0000000000000000",
       "recorded on other content (identity 0000000000000000, this content is " + content + ")"},
  };
  for (const Case& c : cases) {
    std::string changed = bytes;
    changed.replace(changed.find(c.from), c.from.size(), c.to);
    std::ofstream(dir / "changed.rec", std::ios::binary) << changed;
    const Result replayed = Run({"--replay", (dir / "changed.rec").string(), "--report", "-"});
    EXPECT_EQ(replayed.status, 2);
    EXPECT_THAT(replayed.err, testing::HasSubstr(c.message));
    EXPECT_THAT(replayed.err, testing::EndsWith("; it would not play the same\n"));
    EXPECT_EQ(std::count(replayed.err.begin(), replayed.err.end(), '\n'), 1) << replayed.err;
    EXPECT_EQ(replayed.out, "");  // nothing was played
  }
}

TEST_F(ReplayTest, AFinishFasterThanTheBestKeepsARunThatReplaysToItAndTheGhostChangesNothing) {
  const std::string save = (dir / "p.db").string();
  auto bestRun = [&] {
    engine::Log log;
    auto store = engine::Store::Open(save, log);
    return store->GetBlob("level0bestrun");
  };
  // Straight down, the first course is ridden faster than the autopilot rides it.
  const Result first = Run({"--scene", "Test Level", "--input", Script("straight_down.json"),
                            "--seconds", "35", "--save", save, "--report", "-"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::optional<std::string> kept = bestRun();
  ASSERT_TRUE(kept);
  const auto run = Kestrel::Core::Data::BestRun::Decode(*kept);
  ASSERT_TRUE(run);
  const nlohmann::json report = nlohmann::json::parse(first.out);
  EXPECT_EQ(run->raceTime, report["store"]["level0besttime"]);
  // A sample per physics step of the race, from the first touch to the finish line.
  EXPECT_NEAR(static_cast<double>(run->path.size()),
              report["game"]["raceTime"].get<double>() / 0.02, 1.0);
  EXPECT_LE(kept->size(), 64u * 1024u);

  // Its recording, played back, crosses the finish line at the same race time.
  std::ofstream(dir / "best.rec", std::ios::binary) << run->recording;
  const Result replayed = Run({"--replay", (dir / "best.rec").string(), "--report", "-"});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  const nlohmann::json replay = nlohmann::json::parse(replayed.out);
  EXPECT_EQ(replay["game"]["state"], "Finished");
  EXPECT_EQ(replay["game"]["raceTime"], report["game"]["raceTime"]);

  // A slower ride beside the ghost: the same game as without the ghost, the best kept.
  const fs::path withoutGhost = dir / "without.db";
  fs::copy_file(save, withoutGhost);
  const std::vector<std::string> slower = {"--scene", "Test Level", "--autopilot", "--seconds",
                                           "40", "--report", "-"};
  std::vector<std::string> args = slower;
  args.insert(args.end(), {"--save", save});
  const Result withGhostRide = Run(args);
  args = slower;
  args.insert(args.end(), {"--save", withoutGhost.string(), "--store", "settings.ghost=0"});
  const Result withoutGhostRide = Run(args);
  ASSERT_EQ(withGhostRide.status, 0) << withGhostRide.err;
  ASSERT_THAT(Section(withGhostRide.out, "game"), testing::HasSubstr("\"state\": \"Finished\""));
  EXPECT_EQ(Section(withGhostRide.out, "game"), Section(withoutGhostRide.out, "game"));
  EXPECT_TRUE(bestRun() == kept);  // bytes too many to print
}

TEST_F(ReplayTest, WatchOnTheFinishScreenPlaysTheBestRunAndLeavesTheProgressAsItWas) {
  // Straight down to the finish, then "Watch" once the buttons are up.
  const fs::path script = dir / "watch.json";
  std::ofstream(script) << R"({"events": [
      {"t": 2, "type": "down", "id": 0, "x": 360, "y": 600},
      {"t": 2.1, "type": "up", "id": 0},
      {"t": 36, "type": "click", "target": "UI/Finish Screen/Buttons/Watch"}]})";
  auto ride = [&](const char* seconds, const fs::path& input) {
    fs::remove(dir / "p.db");
    const Result result = Run({"--scene", "Test Level", "--input", input.string(), "--seconds",
                               seconds, "--save", (dir / "p.db").string(), "--report", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
  };
  const nlohmann::json finished = ride("35.9", script);
  ASSERT_EQ(finished["game"]["state"], "Finished");

  // The recorded scene again, from its start, on the store it began with: the race runs
  // by itself, nothing goes to the analytics.
  const nlohmann::json watching = ride("50", script);
  EXPECT_EQ(watching["scenesLoaded"], nlohmann::json({"Test Level", "Test Level"}));
  EXPECT_EQ(watching["game"]["state"], "Normal");
  EXPECT_EQ(watching["store"], nlohmann::json::object());
  EXPECT_EQ(watching["analytics"], finished["analytics"]);

  // Once it is over the level loads again, live, with the player's progress as it was.
  const nlohmann::json after = ride("70", script);
  EXPECT_EQ(after["scenesLoaded"].size(), 3u);
  EXPECT_EQ(after["game"]["state"], "None");
  EXPECT_EQ(after["store"], finished["store"]);
  EXPECT_EQ(after["analytics"], finished["analytics"]);

  // A tap while it plays stops it there: the level is live again at once.
  const fs::path tapped = dir / "watch-tap.json";
  std::ofstream(tapped) << R"({"events": [
      {"t": 2, "type": "down", "id": 0, "x": 360, "y": 600},
      {"t": 2.1, "type": "up", "id": 0},
      {"t": 36, "type": "click", "target": "UI/Finish Screen/Buttons/Watch"},
      {"t": 40, "type": "down", "id": 0, "x": 360, "y": 600},
      {"t": 40.1, "type": "up", "id": 0}]})";
  const nlohmann::json stopped = ride("41", tapped);
  EXPECT_EQ(stopped["scenesLoaded"].size(), 3u);
  EXPECT_EQ(stopped["game"]["state"], "None");
  EXPECT_EQ(stopped["store"], finished["store"]);
}

}  // namespace
