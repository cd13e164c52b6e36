#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace {

constexpr int kRate = 22050;

// A sine of `hz` lasting `seconds`; whole cycles, so that it loops without a click.
engine::AudioClip Tone(float hz, float seconds, float amplitude = 0.3f) {
  engine::WavData data{kRate, 1, {}};
  const int frames = static_cast<int>(seconds * kRate);
  for (int i = 0; i < frames; ++i) {
    const double phase = 2.0 * std::numbers::pi * hz * i / kRate;
    data.samples.push_back(
        static_cast<int16_t>(std::lround(amplitude * 32767.0 * std::sin(phase))));
  }
  return engine::AudioClip(std::move(data));
}

// Power of one frequency in the left channel (the Goertzel filter).
double PowerAt(const std::vector<int16_t>& stereo, double hz) {
  const double w = 2.0 * std::numbers::pi * hz / kRate;
  const double k = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  const size_t frames = stereo.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    const double s0 = stereo[2 * i] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / (static_cast<double>(frames) * frames);
}

double Energy(const std::vector<int16_t>& stereo) {
  double sum = 0.0;
  for (int16_t s : stereo) sum += (s / 32768.0) * (s / 32768.0);
  return sum / static_cast<double>(stereo.size());
}

class AudioTest : public testing::Test {
 protected:
  engine::AudioSystem& AddAudio(engine::AudioOutput output, int voices = 32,
                                const char* deviceName = "") {
    engine::AudioSettings settings;
    settings.output = output;
    settings.loopbackRate = kRate;
    settings.voices = voices;
    settings.deviceName = deviceName;
    return engine.AddSystem<engine::AudioSystem>(engine, settings);
  }
  engine::AudioSource& MakeSource() {
    return engine.scene().Spawn("Speaker").AddComponent<engine::AudioSource>();
  }

  engine::Engine engine;
  engine::AudioClip loop = Tone(441.0f, 1.0f);
  engine::AudioClip chime = Tone(1323.0f, 1.0f);
  engine::AudioClip longer = Tone(441.0f, 1.5f);
};

TEST_F(AudioTest, AOneShotMixesOverAPlayingLoop) {
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::Loopback);
  ASSERT_TRUE(audio.hasDevice());
  engine::AudioSource& source = MakeSource();
  source.SetClip(&loop);
  source.SetLoop(true);
  source.Play();

  std::vector<int16_t> before(2 * 4410), during(2 * 4410);
  ASSERT_TRUE(audio.RenderLoopback(before));
  source.PlayOneShot(chime, 1.0f);
  ASSERT_TRUE(audio.RenderLoopback(during));

  // The loop sounds alike in both blocks; the one-shot's tone appears only once it plays.
  EXPECT_GT(PowerAt(before, 441.0), 1e-3);
  EXPECT_NEAR(PowerAt(during, 441.0) / PowerAt(before, 441.0), 1.0, 0.25);
  EXPECT_LT(PowerAt(before, 1323.0), PowerAt(before, 441.0) * 1e-3);
  EXPECT_GT(PowerAt(during, 1323.0), PowerAt(during, 441.0) * 0.5);
  EXPECT_GT(Energy(during), Energy(before) * 1.5);
  EXPECT_TRUE(source.isPlaying());

  // Stopping the source silences both.
  source.Stop();
  std::vector<int16_t> after(2 * 4410);
  audio.RenderLoopback(after);
  std::vector<int16_t> tail(after.begin() + 2 * 2205, after.end());  // past any fade-out
  EXPECT_LT(Energy(tail), 1e-6);
}

// A clip read from a file keeps no samples until the device asks for them, plays them, lets
// them go once the device has them and reads them again when asked; a clip made from samples
// keeps them.
TEST_F(AudioTest, AClipFromAFileKeepsItsSamplesOnlyWhileTheDeviceNeedsThem) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("fallline-tone-" + std::to_string(std::random_device{}()) + ".wav");
  engine::WriteWavFile(file, {kRate, 1, loop.samples()});
  const std::unique_ptr<engine::AudioClip> fromFile = engine::AudioClip::Load(file);
  EXPECT_FALSE(fromFile->samplesInMemory()) << "checked, not kept";
  EXPECT_EQ(fromFile->frames(), loop.frames());
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::Loopback);
  engine::AudioSource& source = MakeSource();
  source.SetClip(fromFile.get());
  source.SetLoop(true);
  source.Play();
  MakeSource().PlayOneShot(chime, 1.0f);
  std::vector<int16_t> heard(2 * 4410);
  ASSERT_TRUE(audio.RenderLoopback(heard));
  EXPECT_GT(PowerAt(heard, 441.0), 1e-3);
  EXPECT_FALSE(fromFile->samplesInMemory());
  EXPECT_TRUE(chime.samplesInMemory());
  EXPECT_EQ(fromFile->frames(), loop.frames());
  EXPECT_EQ(fromFile->samples(), loop.samples()) << "read again";
  std::filesystem::remove(file);
}

TEST_F(AudioTest, WithoutADeviceSoundsKeepTheirBookkeeping) {
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::Default, 32, "no such device");
  EXPECT_FALSE(audio.hasDevice());
  ASSERT_EQ(engine.log().Lines().size(), 1u);
  EXPECT_EQ(engine.log().Lines()[0].text, "Audio: no sound device, running silent");

  engine::AudioSource& source = MakeSource();
  source.SetClip(&chime);
  source.SetPitch(2.0f);  // a one-second clip lasts half a second
  source.Play();
  source.PlayOneShot(longer, 0.5f);
  std::vector<int16_t> buffer(64, 7);
  EXPECT_FALSE(audio.RenderLoopback(buffer));
  EXPECT_EQ(buffer[0], 7);

  engine.time().SetTimeScale(0.0f);  // sounds play on while the game is paused
  engine.Tick(0.25f);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_FLOAT_EQ(source.time(), 0.5f);
  engine.Tick(0.25f);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(audio.playingCount(), 1);  // the one-shot, at pitch 2 as well
  engine.Tick(0.25f);
  EXPECT_EQ(audio.playingCount(), 0);

  // A loop wraps (still at pitch 2); disabling the source stops it, enabling it plays it again from
  // the start.
  source.SetLoop(true);
  source.playOnStart = true;
  source.Play();
  engine.Tick(0.3f);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_NEAR(source.time(), 0.6f, 1e-5f);
  engine.Tick(0.3f);
  EXPECT_NEAR(source.time(), 0.2f, 1e-5f);
  source.SetEnabled(false);
  EXPECT_FALSE(source.isPlaying());
  source.Play();  // ignored while disabled
  EXPECT_EQ(audio.playingCount(), 0);
  source.SetEnabled(true);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_EQ(source.time(), 0.0f);
  EXPECT_EQ(engine.log().Lines().size(), 1u);
}

// An output opened later (a window opens the device after its first frame) plays what the
// bookkeeping has playing, at its volumes; what ended before is not heard.
TEST_F(AudioTest, AnOutputOpenedLaterPlaysTheSoundsAlreadyGoing) {
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::None);
  ASSERT_FALSE(audio.hasDevice());
  engine::AudioSource& music = MakeSource();
  music.SetClip(&loop);
  music.SetLoop(true);
  music.Play();
  engine::AudioSource& shot = MakeSource();
  shot.SetClip(&chime);
  shot.SetPitch(4.0f);  // over in a quarter of a second
  shot.Play();
  audio.SetBusVolume(engine::AudioBus::Effects, 0.5f);
  engine.Tick(0.3f);
  EXPECT_FALSE(shot.isPlaying());

  engine::AudioSettings loopback;
  loopback.output = engine::AudioOutput::Loopback;
  loopback.loopbackRate = kRate;
  ASSERT_TRUE(audio.OpenOutput(loopback));
  EXPECT_TRUE(audio.OpenOutput(loopback)) << "open already";
  std::vector<int16_t> heard(2 * 4410);
  ASSERT_TRUE(audio.RenderLoopback(heard));  // past the device's ramp from silence
  ASSERT_TRUE(audio.RenderLoopback(heard));
  EXPECT_GT(PowerAt(heard, 441.0), 1e-3) << "the loop goes on";
  EXPECT_LT(PowerAt(heard, 5292.0), PowerAt(heard, 441.0) * 1e-3) << "the one-shot had ended";

  // At the bus's volume: half of what the same loop gives at full volume.
  audio.SetBusVolume(engine::AudioBus::Effects, 1.0f);
  std::vector<int16_t> full(2 * 4410);
  ASSERT_TRUE(audio.RenderLoopback(full));  // past the device's ramp to the new gain
  ASSERT_TRUE(audio.RenderLoopback(full));
  EXPECT_NEAR(PowerAt(full, 441.0) / PowerAt(heard, 441.0), 4.0, 1.0);
}

TEST_F(AudioTest, AFullPoolGivesUpTheOldestOneShotBeforeAnyLoop) {
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::None, 3);
  const engine::VoiceHandle music = audio.Play(loop, 1.0f, 1.0f, true);
  const engine::VoiceHandle first = audio.Play(chime, 1.0f, 1.0f, false);
  const engine::VoiceHandle second = audio.Play(chime, 1.0f, 1.0f, false);
  const engine::VoiceHandle third = audio.Play(chime, 1.0f, 1.0f, false);
  EXPECT_TRUE(audio.IsPlaying(music));
  EXPECT_FALSE(audio.IsPlaying(first));
  EXPECT_TRUE(audio.IsPlaying(second));
  EXPECT_TRUE(audio.IsPlaying(third));
  // The stale handle does not reach the sound that took its voice.
  audio.Stop(first);
  EXPECT_TRUE(audio.IsPlaying(third));
  EXPECT_EQ(audio.playingCount(), 3);
}

}  // namespace

TEST_F(AudioTest, TheMusicBusScalesOnlyTheMusicAsItPlays) {
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::Loopback);
  ASSERT_TRUE(audio.hasDevice());
  engine::AudioSource& music = MakeSource();
  music.bus = engine::AudioBus::Music;
  music.SetClip(&loop);
  music.SetLoop(true);
  music.SetVolume(0.8f);
  music.Play();
  engine::AudioSource& effects = MakeSource();
  effects.SetClip(&chime);
  effects.SetLoop(true);
  effects.Play();

  std::vector<int16_t> full(2 * 4410), quiet(2 * 4410), silent(2 * 4410);
  ASSERT_TRUE(audio.RenderLoopback(full));
  audio.SetBusVolume(engine::AudioBus::Music, 0.5f);
  EXPECT_FLOAT_EQ(music.effectiveGain(), 0.4f);
  EXPECT_FLOAT_EQ(effects.effectiveGain(), 1.0f);
  ASSERT_TRUE(audio.RenderLoopback(quiet));  // past the device's ramp to the new gain
  ASSERT_TRUE(audio.RenderLoopback(quiet));
  // Power goes with the square of the gain: a quarter for half the volume.
  EXPECT_NEAR(PowerAt(quiet, 441.0) / PowerAt(full, 441.0), 0.25, 0.05);
  EXPECT_NEAR(PowerAt(quiet, 1323.0) / PowerAt(full, 1323.0), 1.0, 0.05);

  // A sound started later on the bus takes its volume too; 0 silences the bus.
  music.Play();
  EXPECT_FLOAT_EQ(music.effectiveGain(), 0.4f);
  audio.SetBusVolume(engine::AudioBus::Music, 0.0f);
  ASSERT_TRUE(audio.RenderLoopback(silent));
  ASSERT_TRUE(audio.RenderLoopback(silent));
  EXPECT_LT(PowerAt(silent, 441.0), PowerAt(full, 441.0) * 1e-4);
  EXPECT_GT(PowerAt(silent, 1323.0), PowerAt(full, 1323.0) * 0.9);
}

// Scenes of one music source each, built the way content builds them: detached, then attached
// by the scene load.
class MusicScenes : public engine::SceneSource {
 public:
  std::vector<std::string> SceneNames() const override {
    return {"Menu", "Race", "Other", "Quiet"};
  }
  std::vector<engine::SceneObject*> BuildScene(std::string_view name,
                                               engine::Scene& scene) override {
    source = nullptr;
    if (name == "Quiet") return {};
    engine::SceneObject& object = scene.CreateObject("Music");
    source = &object.AddComponent<engine::AudioSource>();
    source->SetClip(name == "Other" ? other : music);
    source->SetLoop(true);
    source->playOnStart = true;
    source->carryOver = carryOver;
    source->bus = engine::AudioBus::Music;
    source->SetVolume(name == "Race" ? 0.5f : 0.8f);
    return {&object};
  }

  engine::AudioClip* music = nullptr;
  engine::AudioClip* other = nullptr;
  bool carryOver = true;
  engine::AudioSource* source = nullptr;
};

TEST_F(AudioTest, CarriedMusicGoesOnAcrossSceneLoadsThatPlayTheSameClip) {
  engine::AudioSystem& audio = AddAudio(engine::AudioOutput::None);
  MusicScenes scenes;
  scenes.music = &longer;
  scenes.other = &chime;
  engine.SetSceneSource(&scenes);
  auto playFor = [&](int frames) {
    for (int i = 0; i < frames; ++i) engine.Tick(0.1f);
  };

  engine.LoadSceneNow("Menu");
  playFor(4);
  ASSERT_TRUE(scenes.source->isPlaying());
  EXPECT_NEAR(scenes.source->time(), 0.4f, 1e-4f);

  // The same clip in the next scene, and in the same scene loaded again: it goes on, at the
  // new source's volume, on one voice.
  engine.LoadSceneNow("Race");
  EXPECT_NEAR(scenes.source->time(), 0.4f, 1e-4f);
  EXPECT_FLOAT_EQ(scenes.source->effectiveGain(), 0.5f);
  playFor(3);
  engine.LoadSceneNow("Race");
  EXPECT_NEAR(scenes.source->time(), 0.7f, 1e-4f);
  EXPECT_EQ(audio.playingCount(), 1);

  // Another clip starts from its beginning and the old one stops; a scene without music is
  // quiet.
  engine.LoadSceneNow("Other");
  EXPECT_FLOAT_EQ(scenes.source->time(), 0.0f);
  EXPECT_EQ(audio.playingCount(), 1);
  engine.LoadSceneNow("Quiet");
  EXPECT_EQ(audio.playingCount(), 0);

  // Without carryOver the music starts again with every scene.
  scenes.carryOver = false;
  engine.LoadSceneNow("Menu");
  playFor(2);
  engine.LoadSceneNow("Menu");
  EXPECT_FLOAT_EQ(scenes.source->time(), 0.0f);
  EXPECT_EQ(audio.playingCount(), 1);
}
