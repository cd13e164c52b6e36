#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/core/ui/DelayedActionButton.h"

using Kestrel::Core::UI::DelayedActionButton;

namespace {

// Counts the calls a hook makes to it.
class Counter : public engine::Component {
  FALLLINE_COMPONENT(Counter)

 public:
  int count = 0;
  void Count() { ++count; }
  static void Describe(engine::TypeBuilder<Counter>& t) { t.Operation("Count", &Counter::Count); }
};

TEST(DelayedActionButtonTest, EachClickFiresOnceAfterItsRealTimeDelay) {
  engine::Engine engine;
  engine.time().SetTimeScale(0.0f);  // a paused game: the wait runs on real time
  engine::SceneObject& target = engine.scene().Spawn("Target");
  Counter& counter = target.AddComponent<Counter>();
  auto& button = engine.scene().Spawn("Button").AddComponent<DelayedActionButton>();
  button._buttonEventDelay = 0.5f;
  button._buttonEvent.calls.push_back({&target, "Count", {}});

  button.Execute();
  for (int i = 0; i < 15; ++i) engine.Tick(1.0f / 60.0f);
  button.Execute();  // a second click while the first waits
  for (int i = 0; i < 14; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(counter.count, 0);
  engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(counter.count, 1);
  for (int i = 0; i < 15; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(counter.count, 2);

  DelayedActionButton& empty = engine.scene().Spawn("Empty").AddComponent<DelayedActionButton>();
  empty.Execute();  // an empty event fires nothing and does not fail
  engine.Tick(0.1f);
  EXPECT_EQ(counter.count, 2);
}

}  // namespace
