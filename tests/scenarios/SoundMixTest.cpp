// The game's sound as a player hears it: the balance of the mix the content sets up, and
// the board's sound through a whole ride with its finish and a retry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/System.h"
#include "game/GameProgram.h"
#include "game/core/data/RandomSound.h"
#include "game/core/entities/DestroyableObjectPart.h"
#include "game/core/managers/GameManager.h"
#include "game/core/sound/BoardSound.h"
#include "game/core/sound/PlayRandomSound.h"
#include "tests/scenarios/TestCourses.h"

namespace {

using GameManager = Kestrel::Core::Managers::GameManager;

// dBFS of the loudest 100 ms of a clip (RMS), as the sound generator measures it.
double LoudestDb(const engine::AudioClip& clip) {
  const auto& s = clip.samples();
  const size_t window = std::min(s.size(), static_cast<size_t>(clip.sampleRate() / 10));
  const size_t hop = std::max<size_t>(1, static_cast<size_t>(clip.sampleRate() / 100));
  double loudest = 0.0;
  for (size_t at = 0; at + window <= s.size(); at += hop) {
    double sum = 0.0;
    for (size_t i = at; i < at + window; ++i) sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(window)));
  }
  return 20.0 * std::log10(std::max(loudest, 1e-9));
}
double Db(float volume) {
  return 20.0 * std::log10(std::max(static_cast<double>(volume), 1e-9));
}
// Two sounds heard together.
double Together(double a, double b) {
  return 10.0 * std::log10(std::pow(10.0, a / 10.0) + std::pow(10.0, b / 10.0));
}

// How loud each kind of sound plays in the game scene, in dBFS, from what the scene loaded.
struct Mix {
  double crash = 0, landing = 0, jump = 0, checkpoint = 0, breaking = 0, chime = 0, ride = 0,
         music = 0;
  bool measured = false;
};

// What the board's two loops play at, frame by frame, with the game's state.
struct BoardFrame {
  double time;
  GameManager::State state;
  float high, low;
  float music;        // seconds into the music loop
  float musicLength;  // of its clip
};

class Listener : public engine::System {
 public:
  Listener(engine::Engine& engine, Mix& mix, std::vector<BoardFrame>& frames, int& sceneLoads)
      : engine_(engine), mix_(mix), frames_(frames), sceneLoads_(sceneLoads) {}

  void OnSceneLoaded(engine::Scene& /*scene*/) override { ++sceneLoads_; }

  void AdvanceTimers(float /*scaled*/, float unscaled) override {
    time_ += unscaled;
    engine::Scene& scene = engine_.scene();
    engine::SceneObject* rider = scene.Find("Rider");
    engine::SceneObject* game = scene.Find("Game");
    if (!rider || !game) return;
    auto* board = rider->GetComponent<Kestrel::Core::Sound::BoardSound>();
    if (!mix_.measured) Measure(scene, *board);
    const auto* music = scene.Find("Music")->GetComponent<engine::AudioSource>();
    frames_.push_back({time_, game->GetComponent<GameManager>()->state(),
                       board->_highSource->volume(), board->_lowSource->volume(), music->time(),
                       music->clip()->length()});
  }

 private:
  static double Of(const engine::AudioSource& source, float scale = 1.0f) {
    return LoudestDb(*source.clip()) + Db(source.volume() * scale);
  }
  static double QuietestOf(const Kestrel::Core::Sound::PlayRandomSound& player) {
    double quietest = 1e9;
    for (const engine::AudioClip* clip : player.Sound()->_sounds)
      quietest =
          std::min(quietest, LoudestDb(*clip) + Db(player.Source()->volume() * player.MinVolume()));
    return quietest;
  }
  static double LoudestOf(const Kestrel::Core::Sound::PlayRandomSound& player) {
    double loudest = -1e9;
    for (const engine::AudioClip* clip : player.Sound()->_sounds)
      loudest =
          std::max(loudest, LoudestDb(*clip) + Db(player.Source()->volume() * player.MaxVolume()));
    return loudest;
  }

  void Measure(engine::Scene& scene, const Kestrel::Core::Sound::BoardSound& board) {
    auto source = [&](const char* path) {
      return scene.Find(path)->GetComponent<engine::AudioSource>();
    };
    mix_.crash = QuietestOf(
        *scene.Find("Rider/Crash Sound")->GetComponent<Kestrel::Core::Sound::PlayRandomSound>());
    mix_.landing = Of(*source("Rider/Land Sound"));
    mix_.jump = Of(*source("Rider/Jump Sound"));
    mix_.checkpoint = Of(*source("Rider/Checkpoint Sound"));
    mix_.chime = Of(*source("UI/Finish Screen"));
    mix_.music = Of(*source("Music"));
    mix_.ride = Together(LoudestDb(*board._highSource->clip()) + Db(board._highMaxVolume),
                         LoudestDb(*board._lowSource->clip()) + Db(board._lowMaxVolume));
    mix_.breaking = -1e9;
    for (engine::SceneObject* root : scene.roots())
      for (auto* part :
           root->GetComponentsInChildren<Kestrel::Core::Entities::DestroyableObjectPart>(true))
        if (part->randomSound)
          mix_.breaking = std::max(mix_.breaking, LoudestOf(*part->randomSound));
    mix_.measured = true;
  }

  engine::Engine& engine_;
  Mix& mix_;
  std::vector<BoardFrame>& frames_;
  int& sceneLoads_;
  double time_ = 0.0;
};

class SoundMixTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-sound-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    content = scenario_test::CopyContentWithTestCourses(dir);
    program = fallline::GameProgram();
    program.modules.push_back([this](engine::Engine& engine, engine::TypeRegistry&) {
      engine.AddSystem<Listener>(engine, mix, frames, sceneLoads);
    });
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A headless ride of test course 1 by the autopilot, with the script's events besides.
  void Ride(const std::string& seconds, const std::string& events = "") {
    std::ostringstream out, err;
    std::vector<std::string> args = {
        "--headless", "--content", content.string(), "--scene",
        "Test Level", "--store",   "currentlevel=0", "--autopilot",
        "--seconds",  seconds,     "--save",         (dir / "progress.db").string()};
    if (!events.empty()) {
      const std::filesystem::path script = dir / "script.json";
      std::ofstream(script) << R"({"events": [)" << events << "]}";
      args.insert(args.end(), {"--input", script.string()});
    }
    ASSERT_EQ(engine::RunProgram(args, program, out, err), 0) << err.str();
  }

  std::filesystem::path dir;
  std::filesystem::path content;
  engine::Program program;
  Mix mix;
  std::vector<BoardFrame> frames;
  int sceneLoads = 0;
};

TEST_F(SoundMixTest, ACrashIsTheLoudestEventAndTheChimesStandAboveTheRide) {
  Ride("2");
  ASSERT_TRUE(mix.measured);
  struct Other {
    const char* what;
    double level;
  };
  const Other others[] = {
      {"landing", mix.landing},   {"jump", mix.jump},          {"checkpoint", mix.checkpoint},
      {"breaking", mix.breaking}, {"finish chime", mix.chime}, {"ride", mix.ride},
      {"music", mix.music}};
  for (const Other& other : others)
    EXPECT_GE(mix.crash, other.level + 6.0) << "the quietest crash against the " << other.what;
  for (double chime : {mix.chime, mix.checkpoint}) EXPECT_GE(chime, mix.ride + 6.0);
  // The music stays under the ride, where it does not cover the board's sound.
  EXPECT_LE(mix.music, mix.ride);
}

TEST_F(SoundMixTest, TheBoardSoundFadesOutAtTheFinishUntilARetry) {
  // The autopilot finishes at about 28 s and leaves the finish screen up.
  Ride("40", R"({"t": 36.0, "type": "click", "target": "UI/Finish Screen/Buttons/Retry"})");
  auto finished = std::find_if(frames.begin(), frames.end(), [](const BoardFrame& f) {
    return f.state == GameManager::State::Finished;
  });
  ASSERT_NE(finished, frames.end()) << "the autopilot did not finish";
  // While racing the board is heard.
  const auto racing = std::find_if(frames.begin(), finished, [](const BoardFrame& f) {
    return f.state == GameManager::State::Normal && f.high > 0.1f;
  });
  EXPECT_NE(racing, finished);
  // A second after the finish, and on through the finish screen, it is silent.
  auto retried = finished;
  for (; retried != frames.end() && retried->state == GameManager::State::Finished; ++retried) {
    if (retried->time < finished->time + 1.0) continue;
    ASSERT_EQ(retried->high, 0.0f) << "at " << retried->time << " s";
    ASSERT_EQ(retried->low, 0.0f) << "at " << retried->time << " s";
  }
  ASSERT_NE(retried, frames.end()) << "no retry";
  EXPECT_GT(retried->time, finished->time + 5.0);
  // The level rebuilt for the retry has the board's sound back (at standstill, its
  // minimum), waiting for the first touch.
  EXPECT_EQ(frames.back().state, GameManager::State::Start);
  EXPECT_GT(frames.back().high, 0.04f);
}

TEST_F(SoundMixTest, TheMusicGoesOnWhenTheNextLevelLoads) {
  Ride("40", R"({"t": 36.0, "type": "click", "target": "UI/Finish Screen/Buttons/Next"})");
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(sceneLoads, 2) << "the next level did not load";
  // Frame after frame, across the scene load too, the loop advances by the frame's time.
  for (size_t i = 1; i < frames.size(); ++i) {
    const double step = frames[i].time - frames[i - 1].time;
    const double length = frames[i].musicLength;
    const double advanced = std::fmod(frames[i].music - frames[i - 1].music + length, length);
    ASSERT_NEAR(advanced, step, 1e-3) << "at " << frames[i].time << " s";
  }
}

}  // namespace
