// Playing with the keyboard only, through the real content: keys reach the rider as the
// drag a finger makes, a key taps the race going, Escape pauses, and the settings panel's
// rows keep what they set.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/app/App.h"
#include "engine/platform/FrameRecording.h"
#include "game/GameProgram.h"

namespace {

class KeyboardPlayTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-keys-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    program = fallline::GameProgram();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  nlohmann::json Run(const std::string& seconds, const std::string& events,
                     std::vector<std::string> extra = {}) {
    const std::filesystem::path script = dir / "script.json";
    std::ofstream(script) << R"({"events": [)" << events << "]}";
    std::vector<std::string> args = {
        "--headless", "--seconds", seconds,   "--save",       (dir / "progress.db").string(),
        "--report",   "-",         "--input", script.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    EXPECT_EQ(engine::RunProgram(args, program, out, err), 0) << err.str();
    return nlohmann::json::parse(out.str());
  }

  std::filesystem::path dir;
  engine::Program program;
};

const std::vector<std::string> kLevel1 = {"--scene", "Test Level", "--store", "currentlevel=0"};

std::string Key(double t, const std::string& key, double hold = 0.1) {
  return R"({"t": )" + std::to_string(t) + R"(, "type": "key", "key": ")" + key + R"(", "hold": )" +
         std::to_string(hold) + "}";
}

TEST_F(KeyboardPlayTest, KeysTurnTheBoardAsAFingerDraggingTheSameDistance) {
  // The content's sensitivity is 0.35 degrees a pixel; keys drag 260 pixels a second.
  const std::string start = Key(2.0, "Space");
  struct Case {
    const char* what;
    std::string steer;
    std::vector<std::string> store;
    float angle;
  };
  const std::string finger =
      R"({"t": 2.5, "type": "down", "id": 0, "x": 360, "y": 640},
         {"t": 2.6, "type": "drag", "id": 0, "x": 438, "y": 640},
         {"t": 2.7, "type": "up", "id": 0})";
  const Case cases[] = {
      {"a finger 78 pixels to the right", finger, {}, -27.3f},
      {"Right for 0.3 s", Key(2.5, "Right", 0.3), {}, -27.3f},
      {"D for 0.3 s", Key(2.5, "D", 0.3), {}, -27.3f},
      {"Left for 0.3 s", Key(2.5, "Left", 0.3), {}, 27.3f},
      {"A for 0.1 s", Key(2.5, "A", 0.1), {}, 9.1f},
      {"Right then Left", Key(2.5, "Right", 0.3) + "," + Key(2.9, "Left", 0.1), {}, -18.2f},
      {"held past the board's limit", Key(2.5, "Left", 1.0), {}, 70.0f},
      {"Right with sensitivity 2",
       Key(2.5, "Right", 0.3),
       {"--store", "settings.sensitivity=200"},
       -54.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "progress.db");
    std::vector<std::string> extra = kLevel1;
    extra.insert(extra.end(), c.store.begin(), c.store.end());
    const nlohmann::json report = Run("3.5", start + "," + c.steer, extra);
    // The tap through the keyboard started the race.
    EXPECT_EQ(report["game"]["state"], "Normal");
    EXPECT_NEAR(report["game"]["rider"]["angle"].get<float>(), c.angle, 0.01f);
  }
}

engine::RecordedFrames ReadRecording(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return engine::RecordedFrames::Read(in, file);
}

// A replay starts from the recording's own scene, seed, clocks and store.
nlohmann::json Replay(const engine::Program& program, const std::filesystem::path& dir,
                      const std::string& recording) {
  const std::vector<std::string> args = {"--headless", "--save", (dir / "progress.db").string(),
                                         "--report",   "-",      "--replay",
                                         recording};
  std::ostringstream out, err;
  EXPECT_EQ(engine::RunProgram(args, program, out, err), 0) << err.str();
  return out.str().empty() ? nlohmann::json() : nlohmann::json::parse(out.str());
}

TEST_F(KeyboardPlayTest, ARecordingKeepsTheKeysAndReplaysTheSameRide) {
  const std::string recording = (dir / "ride.frames").string();
  std::vector<std::string> extra = kLevel1;
  extra.insert(extra.end(), {"--record", recording});
  nlohmann::json recorded =
      Run("4", Key(2.0, "Space") + "," + Key(2.5, "Right", 0.3) + "," + Key(3.2, "A", 0.2), extra);

  // The keys themselves, not the drags they made.
  bool rightDown = false, drags = false;
  const engine::RecordedFrames frames = ReadRecording(recording);
  for (const engine::FrameInput& frame : frames.frames()) {
    for (const engine::InputEvent& event : frame.events) {
      rightDown |= event.type == engine::InputType::KeyDown && event.key == engine::Key::Right;
      drags |= event.type == engine::InputType::Drag;
    }
  }
  EXPECT_TRUE(rightDown);
  EXPECT_FALSE(drags);

  std::filesystem::remove(dir / "progress.db");
  EXPECT_EQ(Replay(program, dir, recording)["game"], recorded["game"]);
}

// Pads are not scriptable: a recording of the keyboard ride with its Right key swapped for
// the left stick plays them through the whole game.
TEST_F(KeyboardPlayTest, AGamepadStickTurnsTheBoardAsAFingerDoes) {
  const std::string recording = (dir / "ride.frames").string();
  std::vector<std::string> extra = kLevel1;
  extra.insert(extra.end(), {"--record", recording});
  Run("3.5", Key(2.0, "Space") + "," + Key(2.5, "Right", 0.3), extra);
  const engine::RecordedFrames keys = ReadRecording(recording);

  struct Case {
    float stick;  // the left stick's x while the key was held
    float angle;
  };
  // Beyond the dead zone of 0.25 the drag grows in step: 0.625 is half way.
  const Case cases[] = {{1.0f, -27.3f}, {-1.0f, 27.3f}, {0.625f, -13.65f}, {0.2f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stick);
    engine::FrameWriter pad(keys.start());
    int swapped = 0;
    for (engine::FrameInput frame : keys.frames()) {
      for (engine::InputEvent& event : frame.events) {
        if (event.key != engine::Key::Right) continue;
        const bool down = event.type == engine::InputType::KeyDown;
        event.type = engine::InputType::Axis;
        event.key = engine::Key::Unknown;
        event.control = 0;  // the left stick's x
        event.value = down ? c.stick : 0.0f;
        ++swapped;
      }
      pad.Write(frame);
    }
    ASSERT_EQ(swapped, 2);
    const std::string padFile = (dir / "pad.frames").string();
    std::ofstream(padFile, std::ios::binary) << pad.bytes();

    std::filesystem::remove(dir / "progress.db");
    const nlohmann::json report = Replay(program, dir, padFile);
    EXPECT_NEAR(report["game"]["rider"]["angle"].get<float>(), c.angle, 0.01f);
  }
}

TEST_F(KeyboardPlayTest, WithoutATapTheRaceWaitsAndEscapePausesAndResumes) {
  nlohmann::json report = Run("3", "", kLevel1);
  EXPECT_EQ(report["game"]["state"], "None");  // the start screen waits

  report = Run("3", Key(2.0, "Return") + "," + Key(2.5, "Escape"), kLevel1);
  EXPECT_EQ(report["timeScale"], 0.0);  // paused
  report =
      Run("3", Key(2.0, "Return") + "," + Key(2.4, "Escape") + "," + Key(2.7, "Escape"), kLevel1);
  EXPECT_EQ(report["timeScale"], 1.0);  // resumed from the pause menu
}

TEST_F(KeyboardPlayTest, TheSettingsPanelsRowsKeepWhatTheySetThroughAnErase) {
  const std::string rows = "UI/Settings/Overlay/Card/Rows/";
  auto click = [](double t, const std::string& target) {
    return R"({"t": )" + std::to_string(t) + R"(, "type": "click", "target": ")" + target + "\"}";
  };
  // Opened by a click; Space with nothing focused and a held Left tap and drag inside the
  // panel, which stays open; then the keys walk it: Down to the first row's "-", Right to
  // its "+", Space presses it.
  nlohmann::json report =
      Run("3.5",
          click(0.5, "UI/Settings/Open") + "," + Key(0.7, "Space") + "," + Key(0.8, "Left", 0.3) +
              "," + click(1.2, rows + "Master Volume/Decrease") + "," +
              click(1.3, rows + "Master Volume/Decrease") + "," +
              click(1.4, rows + "Sensitivity/Increase") + "," + Key(1.5, "Down") + "," +
              Key(1.6, "Right") + "," + Key(1.7, "Space") + "," + Key(2.0, "M"),
          {"--store", "level0completed=1"});
  for (const auto& line : report["log"])  // every click found its button showing
    EXPECT_FALSE(line.get<std::string>().starts_with("warning")) << line;
  EXPECT_EQ(report["store"]["settings.mastervolume"], 90);
  EXPECT_EQ(report["store"]["settings.sensitivity"], 125);
  EXPECT_EQ(report["store"]["settings.muted"], 1);

  // The next run erases the progress: the settings stay.
  report = Run("6", click(2, "UI/Settings/Open") + "," + click(3, rows + "Reset Progress") + "," +
                        click(4, "UI/Settings/Overlay/Confirm/Card/Erase"));
  EXPECT_EQ(report["store"], nlohmann::json({{"settings.mastervolume", 90},
                                             {"settings.muted", 1},
                                             {"settings.sensitivity", 125}}));
}

}  // namespace
