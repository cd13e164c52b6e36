// The player's settings: kept in the store, read back by the next run, applied to the
// audio system and the display, and changed by their keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/app/Settings.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/store/Store.h"

namespace {

using engine::AudioBus;
using engine::Settings;

// Gives each test a directory of its own for the store file, so that no settings leak from one
// test into another.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in the buffer it is given, so the pattern has to be a writable
    // string; afterwards it holds the real path.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fallline-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // One run of the program's engine on the store file: audio, a headless platform and the
  // settings, applied as the program applies them.
  struct Run {
    explicit Run(const std::filesystem::path& file) : platform(60) {
      store = engine::Store::Open(file, engine.log());
      engine.SetStore(store.get());
      engine::AudioSettings silent;
      // No device is opened, but the audio system still keeps its volumes, which is what the tests
      // read back.
      silent.output = engine::AudioOutput::None;
      audio = &engine.AddSystem<engine::AudioSystem>(engine, silent);
      settings = &engine.AddSystem<Settings>(engine, &platform);
      settings->Apply();
    }
    engine::Engine engine;
    std::unique_ptr<engine::Store> store;
    engine::HeadlessPlatform platform;
    engine::AudioSystem* audio = nullptr;
    Settings* settings = nullptr;
  };

  std::filesystem::path dir;
};

TEST_F(SettingsTest, SettingsWrittenInOneRunAreReadBackAndAppliedInTheNext) {
  const std::filesystem::path file = dir / "progress.db";
  {
    // The block ends this run before the next one opens the same file, so the second run can know
    // the values only from the store.
    Run first(file);
    EXPECT_EQ(first.settings->masterVolume(), 1.0f);
    EXPECT_EQ(first.settings->sensitivity(), 1.0f);
    EXPECT_EQ(first.store->All().size(), 0u);  // defaults are not written
    first.settings->SetMasterVolume(0.8f);
    first.settings->SetMusicVolume(0.3f);
    first.settings->SetEffectsVolume(0.5f);
    first.settings->SetSensitivity(1.5f);
    first.settings->SetRenderScale(0.7f);
    first.settings->SetFullscreen(true);
    EXPECT_EQ(first.audio->masterVolume(), 0.8f);
    // Kept as a whole number of percent: 0.8 is stored as 80.
    EXPECT_EQ(first.store->GetInt(Settings::kMasterVolume), 80);
  }
  Run second(file);
  EXPECT_FLOAT_EQ(second.settings->masterVolume(), 0.8f);
  EXPECT_FLOAT_EQ(second.settings->sensitivity(), 1.5f);
  EXPECT_FLOAT_EQ(second.settings->renderScale(), 0.7f);
  EXPECT_TRUE(second.settings->fullscreen());
  // Applied: the volumes reach the audio system, the display settings the platform.
  EXPECT_FLOAT_EQ(second.audio->masterVolume(), 0.8f);
  EXPECT_FLOAT_EQ(second.audio->busVolume(AudioBus::Music), 0.3f);
  EXPECT_FLOAT_EQ(second.audio->busVolume(AudioBus::Effects), 0.5f);
  EXPECT_FLOAT_EQ(second.platform.display().renderScale, 0.7f);
  EXPECT_TRUE(second.platform.display().fullscreen);
}

TEST_F(SettingsTest, MuteSilencesEverythingAndKeepsTheVolumeForLater) {
  Run run(dir / "progress.db");
  run.settings->SetMasterVolume(0.6f);
  const engine::InputEvent m =
      engine::InputEvent::KeyEvent(engine::InputType::KeyDown, engine::KeyFromName("M"));
  EXPECT_TRUE(run.settings->DeliverInput(m));
  EXPECT_TRUE(run.settings->muted());
  EXPECT_EQ(run.audio->masterVolume(), 0.0f);
  // The same key press again undoes the mute. The 0.6 has to come from the settings, since the
  // audio system's own master volume was 0 in between.
  EXPECT_TRUE(run.settings->DeliverInput(m));
  EXPECT_FLOAT_EQ(run.audio->masterVolume(), 0.6f);

  const engine::InputEvent f11 =
      engine::InputEvent::KeyEvent(engine::InputType::KeyDown, engine::Key::F11);
  EXPECT_TRUE(run.settings->DeliverInput(f11));
  EXPECT_TRUE(run.platform.display().fullscreen);
  // The key writes the change to the store as well as to the display, with 1 standing for on.
  EXPECT_EQ(run.store->GetInt(Settings::kFullscreen), 1);
}

TEST_F(SettingsTest, TheMusicVolumeReachesTheMusicBusOnly) {
  Run run(dir / "progress.db");
  // A tenth of a second of silence: 4410 frames at 44100 per second. The samples do not matter,
  // because only the computed gains are compared.
  const engine::AudioClip clip(engine::WavData{44100, 1, std::vector<int16_t>(4410, 0)});
  const engine::VoiceHandle music = run.audio->Play(clip, 0.5f, 1.0f, true, AudioBus::Music);
  const engine::VoiceHandle effect = run.audio->Play(clip, 0.5f, 1.0f, true);
  run.settings->SetMusicVolume(0.4f);
  // The voice's own volume times the bus's, with the master still at 1: 0.5 * 0.4 = 0.2. The other
  // voice was started without naming a bus and stays at 0.5.
  EXPECT_FLOAT_EQ(run.audio->EffectiveGain(music), 0.2f);
  EXPECT_FLOAT_EQ(run.audio->EffectiveGain(effect), 0.5f);
}

TEST_F(SettingsTest, ValuesOutsideTheirRangesAreClampedWhereverTheyComeFrom) {
  const std::filesystem::path file = dir / "progress.db";
  {
    Run first(file);
    // Written straight to the store, past the setters, so only the reading side can limit it: 250
    // percent would be 2.5 and has to come back as 1.
    first.store->SetInt(Settings::kMasterVolume, 250);  // an edited or damaged file
    first.store->SetInt(Settings::kSensitivity, -4);
    // This one goes through the setter. The check after reopening holds whether the limit is
    // applied on writing or on reading.
    first.settings->SetRenderScale(0.1f);
  }
  Run second(file);
  EXPECT_EQ(second.settings->masterVolume(), 1.0f);
  EXPECT_EQ(second.settings->sensitivity(), Settings::kMinSensitivity);
  EXPECT_EQ(second.settings->renderScale(), Settings::kMinRenderScale);
}

}  // namespace
