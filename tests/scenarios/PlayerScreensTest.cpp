// The menu's settings and the buttons around a ride, played through the real content with
// scripted clicks on the buttons' paths.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/App.h"
#include "game/GameProgram.h"

namespace {

// Plays scripted button clicks through a headless run of the whole game and checks the JSON report
// printed at its end. Click builds one event, a case joins several with commas, and Run wraps them
// in a script file, starts the program and parses its output. The script and the store file share
// one temporary folder per test, so stored progress carries over from one Run to the next unless
// the test deletes it.
class PlayerScreensTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-screens-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so the folder's real name can be read only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    program = fallline::GameProgram();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A headless run from `scene` (the menu when empty) with the script's events and the
  // stored values given; returns the report.
  nlohmann::json Run(const std::string& seconds, const std::string& events,
                     std::vector<std::string> extra = {}, const std::string& scene = "") {
    const std::filesystem::path script = dir / "script.json";
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before the program opens it.
    std::ofstream(script) << R"({"events": [)" << events << "]}";
    std::vector<std::string> args = {
        "--headless", "--seconds", seconds,   "--save",       (dir / "progress.db").string(),
        "--report",   "-",         "--input", script.string()};
    if (!scene.empty()) {
      args.push_back("--scene");
      args.push_back(scene);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(engine::RunProgram(args, program, out, err), 0) << err.str();
    return nlohmann::json::parse(out.str());
  }

  std::filesystem::path dir;
  engine::Program program;
};

// The target goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string Click(double t, const std::string& target) {
  return R"({"t": )" + std::to_string(t) + R"(, "type": "click", "target": ")" + target + "\"}";
}

const std::string kOpen = "UI/Settings/Open";
const std::string kResetRow = "UI/Settings/Overlay/Card/Rows/Reset Progress";
const std::string kCancel = "UI/Settings/Overlay/Confirm/Card/Cancel";
const std::string kErase = "UI/Settings/Overlay/Confirm/Card/Erase";
const std::string kBackdrop = "UI/Settings/Overlay/Confirm";

TEST_F(PlayerScreensTest, ProgressIsErasedOnlyThroughTheConfirmation) {
  const std::vector<std::string> progress = {
      "--store", "currentlevel=2", "--store", "level0completed=0", "--store", "level0tasks=3"};
  struct Case {
    const char* what;
    std::string events;
    bool erased;
  };
  // Each case but the last leaves out or replaces one step of the full path: open, reset row,
  // erase. The last click comes at 4 s of a 6 s run, leaving 2 s for the menu to load again.
  const Case cases[] = {
      {"cancel", Click(2, kOpen) + "," + Click(3, kResetRow) + "," + Click(4, kCancel), false},
      {"a tap beside the question",
       Click(2, kOpen) + "," + Click(3, kResetRow) + "," + Click(4, kBackdrop), false},
      {"erase with no question up", Click(2, kOpen) + "," + Click(3, kErase), false},
      {"erase with the settings closed", Click(3, kResetRow) + "," + Click(4, kErase), false},
      {"erase after the question",
       Click(2, kOpen) + "," + Click(3, kResetRow) + "," + Click(4, kErase), true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "progress.db");
    const nlohmann::json report = Run("6", c.events, progress);
    SCOPED_TRACE(c.what);
    if (c.erased) {
      // Comparing the whole store makes a single leftover key fail, including those passed in with
      // --store.
      EXPECT_EQ(report["store"], nlohmann::json::object());
      // The menu loads again to show the empty progress.
      EXPECT_EQ(report["scenesLoaded"], nlohmann::json({"Menu", "Menu"}));
    } else {
      EXPECT_EQ(report["store"]["level0tasks"], 3);
      EXPECT_EQ(report["scenesLoaded"], nlohmann::json({"Menu"}));
    }
  }
}

}  // namespace
