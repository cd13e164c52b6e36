#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/sound/BoardSound.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Sound::BoardSound;

namespace {

// Frames of 1/32 s against fades of 0.25 s: every fade takes exactly eight frames and its
// steps of 1/8 add up without rounding.
constexpr float kFrame = 1.0f / 32.0f;
constexpr int kFadeFrames = 8;

// A rider body floating in empty space with the two loops on children of it, on a silent
// audio system that still keeps track of what plays. The model root starts unturned, so
// its forward is world +Z.
class BoardSoundTest : public testing::Test {
 protected:
  void SetUp() override { Build(); }

  // A new engine with a new rider, replacing any earlier one.
  void Build() {
    engine = std::make_unique<engine::Engine>();
    testing_support::AddSilentAudio(*engine);

    engine::Scene& scene = engine->scene();
    engine::SceneObject& rider = scene.CreateObject("Rider");
    body = &rider.AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    board = &scene.CreateObject("Board", &rider);
    high = &MakeLoop("High", rider);
    low = &MakeLoop("Low", rider);
    sound = &rider.AddComponent<BoardSound>();
    sound->_highSource = high;
    sound->_lowSource = low;
    sound->_playerBody = body;
    sound->_rotatedRoot = board;
    sound->_masterVolumeChangeTime = 0.25f;
    sound->_highMinVolume = 0.1f;
    sound->_highMaxVolume = 0.6f;
    sound->_maxVelocityForHigh = 10.0f;
    sound->_lowMinVolume = 0.2f;
    sound->_lowMaxVolume = 0.8f;
    scene.Attach(rider);
  }

  engine::AudioSource& MakeLoop(const char* name, engine::SceneObject& parent) {
    auto& source = engine->scene().CreateObject(name, &parent).AddComponent<engine::AudioSource>();
    source.SetClip(clip.get());
    source.SetLoop(true);
    source.playOnStart = true;
    return source;
  }

  void Tick(int frames = 1, float step = kFrame) {
    for (int i = 0; i < frames; ++i) engine->Tick(step);
  }

  // Ten silent seconds: the loops are still on their first pass at the end of a test. It
  // outlives the engines that play it.
  std::unique_ptr<engine::AudioClip> clip =
      std::make_unique<engine::AudioClip>(engine::WavData{1000, 1, std::vector<int16_t>(10000, 0)});
  std::unique_ptr<engine::Engine> engine;
  engine::Rigidbody* body = nullptr;
  engine::SceneObject* board = nullptr;
  engine::AudioSource* high = nullptr;
  engine::AudioSource* low = nullptr;
  BoardSound* sound = nullptr;
};

TEST_F(BoardSoundTest, FadesInFromSilenceOverTheChangeTime) {
  Tick();
  // The sources' content volume (1) was replaced by silence before the first mix.
  EXPECT_FLOAT_EQ(high->volume(), 0.0f);
  EXPECT_FLOAT_EQ(low->volume(), 0.0f);
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.125f);
  for (int frame = 2; frame < kFadeFrames; ++frame) {
    const float master = sound->masterVolumeMultiplier();
    Tick();
    // The mix scales by the master value it found at the start of its frame.
    EXPECT_FLOAT_EQ(high->volume(), master * 0.1f) << frame;
    EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.125f * static_cast<float>(frame)) << frame;
  }
  Tick();
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 1.0f);
  EXPECT_TRUE(high->isPlaying());
  EXPECT_TRUE(low->isPlaying());
}

TEST_F(BoardSoundTest, TheMixFollowsSpeedAndHowTheModelFacesTheTravel) {
  struct Case {
    const char* name;
    glm::vec3 velocity;
    float maxVelocityForHigh;
    float high;       // volume at master 1
    float lowTarget;  // the low factor's target
  };
  const float diagonal = std::sqrt(0.5f);
  // The model faces +Z. Facing 45 degrees off straight back: x = 1 - cos 45, smoothed.
  const float x45 = 1.0f - diagonal;
  const float smooth45 = x45 * x45 * (3.0f - 2.0f * x45);
  const Case cases[] = {
      {"at rest", {0, 0, 0}, 10.0f, 0.1f, 1.0f},
      {"half speed along the model", {0, 0, 5}, 10.0f, 0.35f, 1.0f},
      {"full speed across it", {10, 0, 0}, 10.0f, 0.6f, 1.0f},
      {"above full speed", {0, 30, 0}, 10.0f, 0.6f, 1.0f},
      {"no full speed set", {0, 0, 5}, 0.0f, 0.1f, 1.0f},
      {"straight back", {0, 0, -5}, 10.0f, 0.35f, 0.0f},
      {"45 degrees off straight back", {5 * diagonal, 0, -5 * diagonal}, 10.0f, 0.35f, smooth45},
  };
  // The low factor takes its target in every frame.
  sound->_lowLerpSpeed = 1.0f / kFrame;
  Tick(kFadeFrames + 1);
  ASSERT_FLOAT_EQ(sound->masterVolumeMultiplier(), 1.0f);
  for (const Case& c : cases) {
    sound->_maxVelocityForHigh = c.maxVelocityForHigh;
    body->SetVelocity(c.velocity);
    Tick();
    EXPECT_NEAR(high->volume(), c.high, 1e-5f) << c.name;
    EXPECT_NEAR(sound->targetLowFactor(), c.lowTarget, 1e-5f) << c.name;
    EXPECT_NEAR(low->volume(), 0.2f + 0.6f * c.lowTarget, 1e-5f) << c.name;
  }

  // The model's own turn counts, not the travel alone: turned half round it faces along.
  board->transform().SetLocalRotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
  body->SetVelocity({0, 0, -5});
  Tick();
  EXPECT_NEAR(sound->targetLowFactor(), 1.0f, 1e-5f);
}

TEST_F(BoardSoundTest, TheLowFactorFollowsByFrameTimeAndJumpsOnALongFrame) {
  // At rest the target is 1; the factor starts at 0 and follows by 5/s x the frame time.
  struct Case {
    float frame;  // seconds
    float lowFactor;
  };
  for (const Case& c : {Case{0.1f, 0.5f}, Case{0.2f, 1.0f}, Case{0.3f, 1.0f}}) {
    Build();
    Tick(1, c.frame);
    EXPECT_NEAR(sound->lowFactor(), c.lowFactor, 1e-6f) << c.frame;
  }
}

TEST_F(BoardSoundTest, APausedGameSilencesTheSourcesWhileTheFadeRunsOn) {
  engine->time().SetTimeScale(0.0f);
  Tick(kFadeFrames);
  EXPECT_FALSE(high->enabled());
  EXPECT_FALSE(low->enabled());
  EXPECT_FALSE(high->isPlaying());
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 1.0f);
  // The low factor follows game time, which stood still.
  EXPECT_FLOAT_EQ(sound->lowFactor(), 0.0f);

  engine->time().SetTimeScale(1.0f);
  Tick();
  EXPECT_TRUE(high->isPlaying());
  EXPECT_TRUE(low->isPlaying());
  EXPECT_GT(sound->lowFactor(), 0.0f);
}

TEST_F(BoardSoundTest, AnUnmuteHalfWayThroughAMuteStartsFromTheCurrentValue) {
  Tick(kFadeFrames + 1);
  sound->MuteSoundSmooth();
  Tick(kFadeFrames / 2);
  ASSERT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.5f);

  sound->UnmuteSoundSmooth();
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.5f);
  EXPECT_EQ(engine->routines().RunningCount(), 1u);  // the mute was replaced
  Tick();
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.5625f);  // the mute stopped
  // A full change time to cover the remaining half.
  Tick(kFadeFrames - 2);
  EXPECT_LT(sound->masterVolumeMultiplier(), 1.0f);
  Tick();
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 1.0f);
}

TEST_F(BoardSoundTest, SwitchedOffItFadesOutAndIgnoresMuteRequests) {
  Tick(kFadeFrames + 1);
  // Through the content operations, as a content hook calls them.
  ASSERT_TRUE(sound->Invoke("SetEnabled", false));
  EXPECT_TRUE(sound->enabled());  // the component itself keeps running
  EXPECT_FALSE(sound->isSoundEnabled());
  Tick(kFadeFrames / 2);
  ASSERT_TRUE(sound->Invoke("UnmuteSoundSmooth"));
  Tick();
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.375f);  // the fade-out ran on
  Tick(kFadeFrames);
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.0f);
  EXPECT_FLOAT_EQ(high->volume(), 0.0f);
  sound->UnmuteSoundSmooth();
  Tick(kFadeFrames);
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.0f);

  // Switching on again, or re-enabling the component, fades back in.
  ASSERT_TRUE(sound->Invoke("SetEnabled", true));
  Tick(kFadeFrames);
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 1.0f);
  sound->SetSoundEnabled(false);
  Tick(kFadeFrames);
  sound->SetEnabled(false);
  sound->SetEnabled(true);
  Tick(kFadeFrames);
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 1.0f);
  ASSERT_TRUE(sound->Invoke("MuteSoundSmooth"));
  Tick(kFadeFrames);
  EXPECT_FLOAT_EQ(sound->masterVolumeMultiplier(), 0.0f);
}

}  // namespace
