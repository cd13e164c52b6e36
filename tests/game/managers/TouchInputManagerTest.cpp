#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/core/managers/TouchInputManager.h"

using Kestrel::Core::Managers::TouchInputManager;
using testing::ElementsAre;

namespace {

class TouchInputManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    touch = &engine.scene().Spawn("Touch").AddComponent<TouchInputManager>();
    touch->onPointerDown.Subscribe(this, [this] { seen.push_back("down"); });
    touch->onDragFloat.Subscribe(
        this, [this](float x) { seen.push_back(std::to_string(static_cast<int>(x))); });
  }

  engine::Engine engine;
  TouchInputManager* touch = nullptr;
  std::vector<std::string> seen;
};

TEST_F(TouchInputManagerTest, OneFingerReportsItsTotalHorizontalOffset) {
  touch->PointerDown(0, {100, 500});
  touch->Drag(0, {150, 500});
  touch->Drag(0, {130, 900});  // a vertical move keeps the horizontal offset
  touch->Drag(0, {130, 200});
  touch->PointerUp(0);
  EXPECT_THAT(seen, ElementsAre("down", "0", "50", "30", "30"));
}

TEST_F(TouchInputManagerTest, ASecondFingerOnlyListsUntilItTakesOver) {
  touch->PointerDown(0, {100, 500});
  touch->PointerDown(1, {400, 500});
  touch->Drag(1, {420, 500});
  EXPECT_THAT(seen, ElementsAre("down", "0"));

  seen.clear();
  touch->PointerUp(1);  // the first keeps steering from its own reference
  touch->Drag(0, {110, 500});
  EXPECT_THAT(seen, ElementsAre("down", "0", "10"));

  seen.clear();
  touch->PointerDown(2, {600, 500});
  touch->Drag(2, {650, 500});
  touch->PointerUp(0);  // the second steers from its last recorded position
  touch->Drag(2, {700, 500});
  EXPECT_THAT(seen, ElementsAre("down", "0", "50"));
}

TEST_F(TouchInputManagerTest, AFingerTakingOverWithoutMovingSteersFromWhereItIs) {
  touch->PointerDown(0, {100, 500});
  touch->PointerDown(1, {300, 500});
  touch->PointerUp(0);
  touch->Drag(1, {320, 500});
  EXPECT_THAT(seen, ElementsAre("down", "0", "down", "0", "20"));
}

TEST_F(TouchInputManagerTest, AfterResetAFingerAlreadyDownIsIgnoredUntilPutDownAgain) {
  touch->PointerDown(0, {100, 500});
  seen.clear();
  touch->Reset();
  touch->Drag(0, {200, 500});
  touch->PointerUp(0);
  EXPECT_TRUE(seen.empty());
  touch->PointerDown(0, {200, 500});
  touch->Drag(0, {260, 500});
  EXPECT_THAT(seen, ElementsAre("down", "0", "60"));
}

}  // namespace
