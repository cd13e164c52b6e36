/*
 * Runs an engine through scene loads and ticks and compares the exact sequence of handler calls
 * with the expected one. Recorder components write to the list behind Calls(), while the system
 * tests at the end use a separate Timeline(). Both lists are static and outlive a test, so tests
 * clear them before the part they measure. Step lengths are chosen against the 0.02 s physics
 * step, so a test decides whether a tick includes one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Recorder.h"

using testing::ElementsAre;
using testing_support::Calls;
using testing_support::CodeScenes;
using testing_support::MakeRecorded;
using testing_support::Recorder;

namespace {

// The scene source is declared before the engine, so the engine, which is given a pointer to it,
// is destroyed first.
class LifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Needed besides the clear in TearDown, because the engine member is destroyed only after
    // TearDown has run and the list is shared with tests outside this fixture.
    Calls().clear();
    engine.SetSceneSource(&scenes);
  }
  void TearDown() override { Calls().clear(); }

  CodeScenes scenes;
  engine::Engine engine;
};

// Loading creates and enables an object before going on to its child, whereas a tick finishes one
// handler for all objects before starting the next. OnStart waits for the first tick.
TEST_F(LifecycleTest, HandlersRunInTickOrderAndAcrossASceneLoad) {
  scenes.Add("A", [](engine::Scene& s) {
    auto& a = MakeRecorded(s, "a");
    MakeRecorded(s, "a2", &a);
    return std::vector<engine::SceneObject*>{&a};
  });
  scenes.Add("B", [](engine::Scene& s) {
    return std::vector<engine::SceneObject*>{&MakeRecorded(s, "b")};
  });
  engine.LoadSceneNow("A");
  EXPECT_THAT(Calls(), ElementsAre("a:OnCreate", "a:OnEnable", "a2:OnCreate", "a2:OnEnable"));

  Calls().clear();
  engine.Tick(0.02f);  // exactly one physics step
  EXPECT_THAT(Calls(), ElementsAre("a:OnStart", "a2:OnStart", "a:OnPhysicsStep", "a2:OnPhysicsStep",
                                   "a:OnFrame", "a2:OnFrame", "a:OnAfterFrame", "a2:OnAfterFrame"));

  Calls().clear();
  // Only requests the load: A still gets its whole frame in the next tick, then is disabled and
  // destroyed before B is created. B has no OnStart yet, since no later tick has run.
  ASSERT_TRUE(engine.LoadScene("B"));
  engine.Tick(0.01f);  // no physics step yet: the accumulator holds 0.01 s
  EXPECT_THAT(Calls(), ElementsAre("a:OnFrame", "a2:OnFrame", "a:OnAfterFrame", "a2:OnAfterFrame",
                                   "a:OnDisable", "a2:OnDisable", "a:OnDestroy", "a2:OnDestroy",
                                   "b:OnCreate", "b:OnEnable"));
  EXPECT_EQ(engine.scene().name(), "B");
  // B was added second and the index counts from zero.
  EXPECT_EQ(engine.scene().buildIndex(), 1);
  EXPECT_THAT(engine.scenesLoaded(), ElementsAre("A", "B"));
}

TEST_F(LifecycleTest, InactiveObjectsGetNoCallsUntilActivated) {
  scenes.Add("A", [](engine::Scene& s) {
    auto& parent = MakeRecorded(s, "p");
    MakeRecorded(s, "c", &parent);
    // Done before the scene is handed over, so neither the parent nor the child below it gets even
    // OnCreate during the load.
    parent.SetActive(false);
    return std::vector<engine::SceneObject*>{&parent};
  });
  engine.LoadSceneNow("A");
  engine.Tick(0.02f);
  EXPECT_TRUE(Calls().empty());

  engine.scene().Find("p")->SetActive(true);
  EXPECT_THAT(Calls(), ElementsAre("p:OnCreate", "p:OnEnable", "c:OnCreate", "c:OnEnable"));
  Calls().clear();
  // Switching off and on again repeats OnDisable and OnEnable but not OnCreate, which an object
  // gets once.
  engine.scene().Find("p")->SetActive(false);
  engine.scene().Find("p")->SetActive(true);
  EXPECT_THAT(Calls(), ElementsAre("p:OnDisable", "c:OnDisable", "p:OnEnable", "c:OnEnable"));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotCalled) {
  scenes.Add("A", [](engine::Scene& s) {
    auto& o = MakeRecorded(s, "o");
    // Unlike an inactive object, a disabled component still gets OnCreate; OnEnable, OnStart and
    // the frame handlers wait until it is enabled.
    o.GetComponent<Recorder>()->SetEnabled(false);
    return std::vector<engine::SceneObject*>{&o};
  });
  engine.LoadSceneNow("A");
  engine.Tick(0.02f);
  EXPECT_THAT(Calls(), ElementsAre("o:OnCreate"));
  Calls().clear();
  engine.scene().Find("o")->GetComponent<Recorder>()->SetEnabled(true);
  engine.Tick(0.02f);
  EXPECT_THAT(Calls(), ElementsAre("o:OnEnable", "o:OnStart", "o:OnPhysicsStep", "o:OnFrame",
                                   "o:OnAfterFrame"));
}

TEST_F(LifecycleTest, TimeScaleZeroRunsNoPhysicsStepAndStepsAccumulate) {
  scenes.Add("A", [](engine::Scene& s) {
    return std::vector<engine::SceneObject*>{&MakeRecorded(s, "o")};
  });
  engine.LoadSceneNow("A");
  engine.time().SetTimeScale(0.0f);
  // Scaled time stays at 0 while unscaled time grows to 10/60, about 0.167 s.
  for (int i = 0; i < 10; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(engine.time().physicsStepCount(), 0u);
  EXPECT_EQ(engine.time().time(), 0.0);
  EXPECT_NEAR(engine.time().unscaledTime(), 10.0 / 60.0, 1e-6);

  engine.time().SetTimeScale(1.0f);
  // The paused ticks must leave nothing in the accumulator: had their 0.167 s counted, 1.167 s
  // would give 58 steps instead of 50.
  for (int i = 0; i < 60; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(engine.time().physicsStepCount(), 50u);  // one second of 0.02 s steps

  engine.Tick(5.0f);  // a stall is capped at a third of a second
  EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime(), 1.0f / 3.0f);
}

TEST_F(LifecycleTest, DestroyDuringAFramePassTakesEffectAtTheEndOfTheFrame) {
  scenes.Add("A", [](engine::Scene& s) {
    auto& a = MakeRecorded(s, "a");
    auto& b = MakeRecorded(s, "b");
    MakeRecorded(s, "b1", &b);
    // a comes first in the frame pass, so b and b1 have had OnStart but not OnFrame when b is
    // marked. They are skipped for the rest of the tick, and OnDisable and OnDestroy follow after
    // a's OnAfterFrame.
    a.GetComponent<Recorder>()->onFrame = [](Recorder& self) {
      self.scene().Destroy(*self.scene().Find("b"));
      EXPECT_NE(self.scene().Find("b/b1"), nullptr);  // still there until the frame ends
    };
    return std::vector<engine::SceneObject*>{&a, &b};
  });
  engine.LoadSceneNow("A");
  // A Ref tests false once its object is destroyed, so it can be checked after the tick, where a
  // plain pointer would dangle.
  engine::Ref<engine::SceneObject> b1 = engine.scene().Find("b/b1");
  Calls().clear();
  engine.Tick(0.01f);
  EXPECT_THAT(Calls(),
              ElementsAre("a:OnStart", "b:OnStart", "b1:OnStart", "a:OnFrame", "a:OnAfterFrame",
                          "b:OnDisable", "b1:OnDisable", "b:OnDestroy", "b1:OnDestroy"));
  EXPECT_FALSE(b1);
  EXPECT_EQ(engine.scene().Find("b"), nullptr);
  EXPECT_EQ(engine.scene().objectCount(), 1u);
}

TEST_F(LifecycleTest, ComponentAddedDuringAPassStartsBeforeItsFirstFrame) {
  scenes.Add("A", [](engine::Scene& s) {
    auto& a = MakeRecorded(s, "a");
    a.GetComponent<Recorder>()->onFrame = [](Recorder& self) {
      // Limits the spawn to the first tick; without it the second tick would add another "late".
      if (self.engine().time().frameCount() == 1) {
        self.scene().Spawn("late").AddComponent<Recorder>().label = "late";
      }
    };
    return std::vector<engine::SceneObject*>{&a};
  });
  engine.LoadSceneNow("A");
  Calls().clear();
  // Two ticks of 0.01 s add up to one physics step, so OnPhysicsStep shows up in the second tick
  // only.
  engine.Tick(0.01f);
  engine.Tick(0.01f);
  // "late" is created with its label still at the default, then relabelled; it joins the
  // passes after the one that created it, starting just before the first.
  EXPECT_THAT(Calls(), ElementsAre("a:OnStart", "a:OnFrame", "r:OnCreate", "r:OnEnable",
                                   "a:OnAfterFrame", "late:OnStart", "late:OnAfterFrame",
                                   "a:OnPhysicsStep", "late:OnPhysicsStep", "a:OnFrame",
                                   "late:OnFrame", "a:OnAfterFrame", "late:OnAfterFrame"));
}

}  // namespace

namespace {

// Fails in every frame handler.
class Faulty : public engine::Component {
  FALLLINE_COMPONENT(Faulty)

 public:
  // The engine catches the exception and logs its text followed by the component type, handler and
  // object name.
  void OnFrame() override { throw std::runtime_error("broken"); }
};

TEST(LifecycleErrorTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  engine::Engine engine;
  Calls().clear();
  // a is spawned first, so its handler throws before b's turn in the same pass, and b's OnFrame
  // shows that the pass went on.
  engine::SceneObject& a = engine.scene().Spawn("a");
  a.AddComponent<Faulty>();
  engine::SceneObject& b = engine.scene().Spawn("b");
  b.AddComponent<Recorder>().label = "b";
  // Drops the creation calls, which come at once for objects spawned into a live scene.
  Calls().clear();
  engine.Tick(0.01f);
  EXPECT_THAT(Calls(), ElementsAre("b:OnStart", "b:OnFrame", "b:OnAfterFrame"));
  ASSERT_FALSE(engine.log().Lines().empty());
  EXPECT_EQ(engine.log().Lines().back().text, "broken in Faulty.OnFrame on \"a\"");
  Calls().clear();
}

}  // namespace

namespace {

// Systems that write each hook they get into one shared timeline; a "spawner" requires a
// new system the first time a given hook reaches it, as a service asked for from inside
// input delivery or contact dispatch is.
std::vector<std::string>& Timeline() {
  static std::vector<std::string> timeline;
  return timeline;
}

// The number makes each instantiation a type of its own, so RequireSystem treats them as different
// systems, and it labels their timeline entries.
template <int N>
class LateSystem : public engine::System {
 public:
  explicit LateSystem(engine::Engine&) {}
  bool DeliverPointer(const engine::PointerEvent&) override {
    Timeline().push_back(fmt::format("late{}:pointer", N));
    // Leaves the event untaken, so that systems further down the list are offered it too.
    return false;
  }
  void DispatchContacts() override { Timeline().push_back(fmt::format("late{}:contacts", N)); }
  void AdvanceTimers(float, float) override {
    Timeline().push_back(fmt::format("late{}:timers", N));
  }
  void Render() override { Timeline().push_back(fmt::format("late{}:render", N)); }
};

class Spawner : public engine::System {
 public:
  explicit Spawner(engine::Engine& engine) : engine_(engine) {}
  bool DeliverPointer(const engine::PointerEvent&) override {
    Timeline().push_back("spawner:pointer");
    // Runs for every pointer event, but only the first call adds a system; later ones find it
    // already there.
    engine_.RequireSystem<LateSystem<1>>();
    return false;
  }
  void DispatchContacts() override {
    Timeline().push_back("spawner:contacts");
    engine_.RequireSystem<LateSystem<2>>();
  }
  void Render() override {
    Timeline().push_back("spawner:render");
    engine_.RequireSystem<LateSystem<3>>();
  }

 private:
  engine::Engine& engine_;
};

// Each pointer event is a pass of its own. late2, added during contacts, misses that pass but sees
// both events; late1, added during the first event, sees just the second; late3, added during
// render, first appears in the next tick. Systems then run in the order they joined: late2, late1,
// late3.
TEST(SystemsTest, ASystemAddedDuringAPassJoinsAfterThatPass) {
  Timeline().clear();
  engine::Engine engine;
  engine.AddSystem<Spawner>(engine);
  engine.QueuePointer({engine::PointerAction::Down, 0, {1.0f, 2.0f}, {}});
  engine.QueuePointer({engine::PointerAction::Up, 0, {1.0f, 2.0f}, {}});
  engine.Tick(0.02f);  // one physics step, then two pointer events, timers and render
  EXPECT_THAT(Timeline(),
              ElementsAre("spawner:contacts", "spawner:pointer", "late2:pointer", "spawner:pointer",
                          "late2:pointer", "late1:pointer", "late2:timers", "late1:timers",
                          "spawner:render", "late2:render", "late1:render"));

  Timeline().clear();
  // The queue was emptied by the first tick, so no pointer entries are expected here.
  engine.Tick(0.02f);
  EXPECT_THAT(Timeline(),
              ElementsAre("spawner:contacts", "late2:contacts", "late1:contacts", "late3:contacts",
                          "late2:timers", "late1:timers", "late3:timers", "spawner:render",
                          "late2:render", "late1:render", "late3:render"));
}

}  // namespace
