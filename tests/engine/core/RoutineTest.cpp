/*
 * Checks when the engine resumes coroutines and fires delayed calls. Routines and operations
 * append strings, usually ending in the current frame number, to one shared list, and the tests
 * compare that list in order. Each test starts work on the fixture's component, advances the
 * engine by hand with Tick, then reads the list. Frame numbers count the ticks since the fixture
 * was built, so adding or removing a frame shifts the later expected numbers in that test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "Recorder.h"

using testing::ElementsAre;

namespace {

std::vector<std::string> events;

class Sequencer : public engine::Component {
  FALLLINE_COMPONENT(Sequencer)

 public:
  void Mark() { events.push_back("Mark@" + std::to_string(engine().time().frameCount())); }
  // Registers the operation under the string that CallLater is given. Without it a delayed "Mark"
  // would end as a log line, as "Nope" does further down.
  static void Describe(engine::TypeBuilder<Sequencer>& t) { t.Operation("Mark", &Sequencer::Mark); }
};

// The coroutine keeps the label as a bare pointer and the engine as a reference, and reads both
// after the wait. They must outlive the routine, so callers pass string literals and the fixture's
// engine.
engine::Routine Note(const char* label, engine::Wait wait, engine::Engine& e) {
  co_await wait;
  events.push_back(std::string(label) + "@" + std::to_string(e.time().frameCount()));
}

// Starts two routines from its frame handler in frame 3.
class Chain : public engine::Component {
  FALLLINE_COMPONENT(Chain)

 public:
  void OnFrame() override {
    // Without this guard each frame would start another pair.
    if (engine().time().frameCount() != 3) return;
    StartRoutine(Note("end", engine::EndOfFrame(), engine()));
    StartRoutine(Note("next", engine::NextFrame(), engine()));
  }
};

class RoutineTest : public testing::Test {
 protected:
  void SetUp() override {
    // The list is global and would otherwise carry entries over from the test before.
    events.clear();
    object = &engine.scene().Spawn("o");
    owner = &object->AddComponent<Sequencer>();
  }
  void Frames(int n, float step = 0.1f) {
    for (int i = 0; i < n; ++i) engine.Tick(step);
  }

  engine::Engine engine;
  // Neither pointer owns anything. After Destroy the object and its component last until the end
  // of the next tick, and these must not be used beyond that.
  engine::SceneObject* object = nullptr;
  Sequencer* owner = nullptr;
};

TEST_F(RoutineTest, TimeScaleZeroCompletesRealTimeWaitsOnly) {
  engine.time().SetTimeScale(0.0f);
  owner->StartRoutine(Note("real", engine::WaitRealSeconds(0.25f), engine));
  owner->StartRoutine(Note("scaled", engine::WaitSeconds(0.25f), engine));
  owner->StartRoutine(Note("physics", engine::NextPhysicsStep(), engine));
  // Real time reaches 0.3 s in frame 3, which ends the 0.25 s wait. Game time stands still, so the
  // other two keep waiting.
  Frames(10);
  EXPECT_THAT(events, ElementsAre("real@3"));

  engine.time().SetTimeScale(2.0f);  // 0.2 s of game time per 0.1 s frame
  // Frame 11 brings game time to 0.2 s: enough for a physics step, short of 0.25 s. Frame 12
  // reaches 0.4 s and ends the scaled wait.
  Frames(2);
  EXPECT_THAT(events, ElementsAre("real@3", "physics@11", "scaled@12"));
}

TEST_F(RoutineTest, EndOfFrameResumesInTheSameFrameNextFrameInTheNext) {
  engine.Tick(0.1f);
  owner->StartRoutine(Note("end", engine::EndOfFrame(), engine));
  owner->StartRoutine(Note("next", engine::NextFrame(), engine));
  // Started between frames: the end-of-frame wait ends with frame 2, as does the frame wait.
  engine.Tick(0.1f);
  EXPECT_THAT(events, ElementsAre("next@2", "end@2"));

  events.clear();
  object->AddComponent<Chain>();
  // In frame 3 the routines start from OnFrame, with the end of that frame still ahead, so "end"
  // resumes in it and "next" waits for frame 4.
  Frames(2);
  EXPECT_THAT(events, ElementsAre("end@3", "next@4"));
}

engine::Routine Nested(engine::Engine& e) {
  events.push_back("outer begins");
  co_await Note("inner", engine::NextFrame(), e);
  co_await engine::NextFrame();
  events.push_back("outer ends@" + std::to_string(e.time().frameCount()));
}

TEST_F(RoutineTest, NestedRoutineRunsAsPartOfTheOuterOne) {
  owner->StartRoutine(Nested(engine));
  // StartRoutine runs the body up to its first wait before returning, so this entry needs no tick.
  EXPECT_THAT(events, ElementsAre("outer begins"));
  Frames(2);
  EXPECT_THAT(events, ElementsAre("outer begins", "inner@1", "outer ends@2"));
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StoppingByHandleAllAndByDestroyingTheOwner) {
  auto first = owner->StartRoutine(Note("first", engine::NextFrame(), engine));
  owner->StartRoutine(Note("second", engine::NextFrame(), engine));
  EXPECT_TRUE(engine.routines().IsRunning(first));
  owner->StopRoutine(first);
  EXPECT_FALSE(engine.routines().IsRunning(first));
  Frames(1);
  EXPECT_THAT(events, ElementsAre("second@1"));

  events.clear();
  owner->StartRoutine(Note("a", engine::NextFrame(), engine));
  owner->StartRoutine(Nested(engine));
  // Stopping the outer routine also drops the inner one it awaits: no "inner" entry follows.
  owner->StopAllRoutines();
  Frames(2);
  EXPECT_THAT(events, ElementsAre("outer begins"));

  events.clear();
  owner->StartRoutine(Note("disabled", engine::NextFrame(), engine));
  // Disabling ends the routines for good; enabling again does not bring "disabled" back.
  owner->SetEnabled(false);
  owner->SetEnabled(true);
  owner->StartRoutine(Nested(engine));
  // Destroy only marks the object, so the inner wait still ends in frame 4. The outer routine's
  // second wait would end in frame 5, when the owner is gone.
  engine.scene().Destroy(*object);
  Frames(3);
  // The owner lives until the end of frame 4, its routines with it.
  EXPECT_THAT(events, ElementsAre("outer begins", "inner@4"));
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

engine::Routine Throws() {
  co_await engine::NextFrame();
  throw std::runtime_error("broken sequence");
}

TEST_F(RoutineTest, AnErrorInsideARoutineStopsItAndIsLogged) {
  owner->StartRoutine(Throws());
  // The throw happens in frame 1. An exception escaping from Tick would fail the test here.
  Frames(2);
  ASSERT_FALSE(engine.log().Lines().empty());
  EXPECT_THAT(engine.log().Lines().back().text, testing::HasSubstr("broken sequence"));
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, DelayedCallsCountScaledTimeAndAreCancelledByName) {
  owner->CallLater("Mark", 0.25f);
  owner->CallLater("Mark", 1.0f);
  EXPECT_TRUE(owner->IsCallPending("Mark"));
  Frames(3);  // t = 0.3
  EXPECT_THAT(events, ElementsAre("Mark@3"));
  engine.time().SetTimeScale(0.0f);
  Frames(20);
  EXPECT_THAT(events, ElementsAre("Mark@3"));  // paused game: no scaled time passes
  // The 1.0 s call still has about 0.7 s to go. Without the cancel it would fire within the 20
  // frames below, which add 2 s.
  owner->CancelCall("Mark");
  engine.time().SetTimeScale(1.0f);
  Frames(20);
  EXPECT_THAT(events, ElementsAre("Mark@3"));
  EXPECT_FALSE(owner->IsCallPending("Mark"));

  // Due in the second frame, at 0.2 s, but the owner is gone after the first and the call goes
  // with it.
  owner->CallLater("Mark", 0.15f);
  engine.scene().Destroy(*object);
  Frames(3);
  EXPECT_THAT(events, ElementsAre("Mark@3"));
}

TEST_F(RoutineTest, DelayedCallOfAnUnknownOperationIsLogged) {
  owner->CallLater("Nope", 0.0f);
  Frames(1);
  ASSERT_FALSE(engine.log().Lines().empty());
  EXPECT_EQ(engine.log().Lines().back().text,
            "Delayed call Nope found no such operation on Sequencer");
}

// A frame larger than the pool's largest block: it comes from the heap and still runs.
engine::Routine Large(engine::Engine& e) {
  // Volatile and used on both sides of the wait, so the array has to live in the coroutine's own
  // frame and makes it larger than 6000 bytes.
  volatile char scratch[6000] = {};
  co_await engine::NextFrame();
  scratch[0] = 1;
  events.push_back("large@" + std::to_string(e.time().frameCount() + scratch[0] - 1));
}

TEST_F(RoutineTest, EndedRoutinesGiveTheirFramesToTheNextOnes) {
  // The first start stocks the pool; after that, routines that end make room for new ones.
  owner->StartRoutine(Note("warm", engine::NextFrame(), engine));
  Frames(1);
  const size_t made = engine::routine_frames::BlocksMade();
  for (int round = 0; round < 50; ++round) {
    owner->StartRoutine(Note("a", engine::NextFrame(), engine));
    owner->StartRoutine(Nested(engine));
    owner->StartRoutine(Note("b", engine::WaitSeconds(0.0f), engine));
    Frames(2);
  }
  // A round has up to four coroutines alive (a, b, Nested and its inner Note), all served from
  // blocks that existed before the loop.
  EXPECT_EQ(engine::routine_frames::BlocksMade(), made);
  EXPECT_EQ(engine.routines().RunningCount(), 0u);

  events.clear();
  owner->StartRoutine(Large(engine));
  Frames(1);
  // One warm-up frame and 50 rounds of 2 make 101, so this is frame 102.
  EXPECT_THAT(events, ElementsAre("large@102"));
}

}  // namespace
