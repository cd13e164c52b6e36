/*
 * Checks how a RandomSound bank deals out clips and how PlayRandomSound players draw from it. The
 * bank tests call GetSound directly and watch soundQueue, a shuffled list of clip indices, and
 * currentIndex, the number of draws taken from it. The player tests make the same draws through
 * audio sources on a silent audio system and count what plays. Players of one fixture share its
 * bank, so a draw by one moves the cycle on for the others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/core/data/RandomSound.h"
#include "game/core/sound/PlayRandomSound.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Data::RandomSound;
using Kestrel::Core::Sound::PlayRandomSound;

namespace {

// Silent clips of ten seconds: every sound started in a test is still playing at its end.
std::vector<std::unique_ptr<engine::AudioClip>> MakeClips(int count) {
  std::vector<std::unique_ptr<engine::AudioClip>> clips;
  for (int i = 0; i < count; ++i) {
    clips.push_back(std::make_unique<engine::AudioClip>(
        engine::WavData{1000, 1, std::vector<int16_t>(10000, 0)}));
  }
  return clips;
}

// Borrowed pointers in the same order; the clips vector keeps ownership and has to outlive their
// use.
std::vector<engine::AudioClip*> Pointers(
    const std::vector<std::unique_ptr<engine::AudioClip>>& clips) {
  std::vector<engine::AudioClip*> out;
  for (const auto& clip : clips) out.push_back(clip.get());
  return out;
}

// True when the queue holds 0 to n-1 once each in any order: for n = 3, {2, 0, 1} passes and {0,
// 0, 2} fails at i = 1. The size check comes before the loop so that its index stays in range.
bool IsPermutation(const std::vector<int32_t>& queue, int n) {
  std::vector<int32_t> sorted = queue;
  std::sort(sorted.begin(), sorted.end());
  if (static_cast<int>(sorted.size()) != n) return false;
  for (int i = 0; i < n; ++i)
    if (sorted[static_cast<size_t>(i)] != i) return false;
  return true;
}

TEST(RandomSoundBankTest, SmallBanksNeedNoQueue) {
  engine::Random random;
  auto clips = MakeClips(1);
  RandomSound bank;
  EXPECT_EQ(bank.GetSound(random), nullptr);  // empty: nothing to hand out
  bank._sounds = Pointers(clips);
  // A single clip is handed out again and again without a queue being built.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bank.GetSound(random), clips[0].get());
  EXPECT_TRUE(bank.soundQueue().empty());
}

TEST(RandomSoundBankTest, EveryCycleHandsOutEachClipOnce) {
  // A fixed seed keeps the shuffles the same from run to run.
  engine::Random random(7);
  auto clips = MakeClips(3);
  RandomSound bank;
  bank._sounds = Pointers(clips);
  for (int cycle = 0; cycle < 5; ++cycle) {
    std::set<engine::AudioClip*> seen;
    // The set drops repeats, so its size reaches 3 only if the three draws gave three different
    // clips.
    for (int i = 0; i < 3; ++i) seen.insert(bank.GetSound(random));
    EXPECT_EQ(seen.size(), 3u) << "cycle " << cycle;
    // At 3 the queue is used up but not yet refilled; that waits for the next draw, as the check
    // after the loop shows.
    EXPECT_EQ(bank.currentIndex(), 3);
  }
  bank.GetSound(random);  // the next call starts a new cycle
  EXPECT_EQ(bank.currentIndex(), 1);
  EXPECT_TRUE(IsPermutation(bank.soundQueue(), 3));
}

TEST(RandomSoundBankTest, NewClipsStartANewCycle) {
  engine::Random random(3);
  auto three = MakeClips(3);
  auto four = MakeClips(4);
  RandomSound bank;
  bank._sounds = Pointers(three);
  // Two draws leave the cycle at 2 of 3, so the index of 1 further down can only come from a fresh
  // start.
  bank.GetSound(random);
  bank.GetSound(random);

  // A bank whose clip count changed rebuilds its queue on the next call.
  bank._sounds = Pointers(four);
  std::set<engine::AudioClip*> seen{bank.GetSound(random)};
  EXPECT_TRUE(IsPermutation(bank.soundQueue(), 4));
  EXPECT_EQ(bank.currentIndex(), 1);

  // Unlike the plain assignment above, SetSounds builds the queue at once: a full permutation with
  // the index still at 0.
  bank.SetSounds(Pointers(three), random);
  EXPECT_TRUE(IsPermutation(bank.soundQueue(), 3));
  EXPECT_EQ(bank.currentIndex(), 0);
  seen.clear();
  for (int i = 0; i < 3; ++i) seen.insert(bank.GetSound(random));
  EXPECT_EQ(seen.size(), 3u);
  // Three different clips could also come from the set of four, so membership in the new set is
  // checked as well.
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](engine::AudioClip* c) {
    return std::any_of(three.begin(), three.end(), [c](const auto& o) { return o.get() == c; });
  }));
}

// Players on a silent audio system, which still keeps track of what plays.
class PlayRandomSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    audio = &testing_support::AddSilentAudio(engine);
    clips = MakeClips(3);
    bank._sounds = Pointers(clips);
  }

  // Fills in the source and the shared bank before Attach, so that the player is complete when it
  // comes alive.
  PlayRandomSound& MakePlayer(const std::string& name) {
    engine::SceneObject& object = engine.scene().CreateObject(name);
    auto& source = object.AddComponent<engine::AudioSource>();
    auto& player = object.AddComponent<PlayRandomSound>();
    player._source = &source;
    player._sound = &bank;
    engine.scene().Attach(object);
    return player;
  }

  void Tick(int frames, float step = 0.02f) {
    for (int i = 0; i < frames; ++i) engine.Tick(step);
  }

  engine::Engine engine;
  engine::AudioSystem* audio = nullptr;
  std::vector<std::unique_ptr<engine::AudioClip>> clips;
  RandomSound bank;
};

TEST_F(PlayRandomSoundTest, PlaysOnTheSourceAtTheDrawnPitch) {
  PlayRandomSound& player = MakePlayer("Crash");
  // A frame of zero length gives the objects their first tick without moving game time.
  engine.Tick(0.0f);
  player.Play();
  EXPECT_EQ(audio->playingCount(), 1);
  EXPECT_FLOAT_EQ(player.Source()->pitch(), 1.0f);  // default ranges
  EXPECT_EQ(bank.currentIndex(), 1);

  // A one-value range gives that value; Play(source) moves the player to the new source,
  // which keeps the pitch after the sound.
  engine::SceneObject& other = engine.scene().CreateObject("Other");
  auto& otherSource = other.AddComponent<engine::AudioSource>();
  engine.scene().Attach(other);
  player.SetMinPitch(1.5f);
  player.SetMaxPitch(1.5f);
  player.Play(otherSource);
  EXPECT_EQ(player.Source(), &otherSource);
  EXPECT_FLOAT_EQ(otherSource.pitch(), 1.5f);
  // The first sound is still running on the old source, so the one on the new source adds to the
  // count.
  EXPECT_EQ(audio->playingCount(), 2);
}

TEST_F(PlayRandomSoundTest, PlayersSharingABankShareItsCycle) {
  PlayRandomSound& a = MakePlayer("A");
  PlayRandomSound& b = MakePlayer("B");
  engine.Tick(0.0f);
  a.Play();
  b.Play();
  // A copy taken after two draws, to show that the third leaves the queue untouched.
  const std::vector<int32_t> cycle = bank.soundQueue();
  a.Play();
  // Three draws from one unchanged cycle: three different clips.
  EXPECT_EQ(bank.currentIndex(), 3);
  EXPECT_EQ(bank.soundQueue(), cycle);
  // The fourth draw goes past the end of the three-clip cycle, so the index moves from 3 to 1.
  b.Play();
  EXPECT_EQ(bank.currentIndex(), 1);
  // Four sounds on two sources: a second Play on a source runs beside the first and does not cut
  // it off.
  EXPECT_EQ(audio->playingCount(), 4);
}

TEST_F(PlayRandomSoundTest, TheMinimumDelayDropsRequestsForGameTime) {
  PlayRandomSound& player = MakePlayer("Crash");
  player._minSoundDelay = 0.3f;
  engine.Tick(0.0f);
  player.Play();
  Tick(5);  // 0.1 s
  // 0.1 s is less than the 0.3 s delay, so this request is dropped and the count stays at 1.
  player.Play();
  EXPECT_EQ(audio->playingCount(), 1);
  EXPECT_FALSE(player.canPlayByDelay());
  Tick(15);  // 0.4 s
  player.Play();
  EXPECT_EQ(audio->playingCount(), 2);

  // Paused game time does not run the delay out.
  engine.time().SetTimeScale(0.0f);
  // 50 frames of 0.02 s are a second of real time, over three times the delay, yet game time has
  // not moved.
  Tick(50);
  player.Play();
  EXPECT_EQ(audio->playingCount(), 2);
  engine.time().SetTimeScale(1.0f);
  // 20 frames at scale 1 give 0.4 s of game time, enough to get past the 0.3 s.
  Tick(20);
  player.Play();
  EXPECT_EQ(audio->playingCount(), 3);
}

TEST_F(PlayRandomSoundTest, ADisabledPlayerOrAnEmptyBankPlaysNothing) {
  PlayRandomSound& player = MakePlayer("Crash");
  engine.Tick(0.0f);
  player.SetEnabled(false);
  // A refused request must not use up a draw, or a disabled player would shift the cycle for the
  // others on the bank.
  player.Play();
  EXPECT_EQ(audio->playingCount(), 0);
  EXPECT_EQ(bank.currentIndex(), 0);  // the bank did not advance
  EXPECT_TRUE(bank.soundQueue().empty());

  player.SetEnabled(true);
  bank._sounds.clear();
  player.Play();
  EXPECT_EQ(audio->playingCount(), 0);
}

}  // namespace
