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

// Takeovers never steer from a position of an earlier press: each case is a sequence of
// touches and the offsets the last drag reports.
TEST_F(TouchInputManagerTest, ATakeoverSteersFromWhereTheTakingFingerIs) {
  struct Touch {
    char kind;  // 'd'own, 'u'p, 'm'ove
    int id;
    float x;
  };
  struct Case {
    const char* name;
    std::vector<Touch> touches;
    const char* lastReported;
  };
  const Case cases[] = {
      // The window gives a new finger the lowest free id: finger 0 comes back as a new
      // finger at 300 while 1 steers, then takes over when 1 lifts.
      {"an id given again",
       {{'d', 0, 100}, {'d', 1, 500}, {'u', 0, 0}, {'d', 0, 300}, {'u', 1, 0}, {'m', 0, 310}},
       "10"},
      // The steering finger reported down again keeps its reference.
      {"a repeated down of the steering finger",
       {{'d', 0, 100}, {'m', 0, 150}, {'d', 0, 160}, {'m', 0, 170}},
       "70"},
      // ... also when another finger lifts later and steering stays with it.
      {"a repeated down, then another finger lifts",
       {{'d', 0, 100}, {'d', 1, 400}, {'d', 0, 160}, {'u', 1, 0}, {'m', 0, 170}},
       "70"},
      // A listed finger reported down again steers from where it was then.
      {"a repeated down of a listed finger",
       {{'d', 0, 100}, {'d', 1, 400}, {'m', 1, 450}, {'d', 1, 470}, {'u', 0, 0}, {'m', 1, 480}},
       "10"},
  };
  for (const Case& c : cases) {
    touch->Reset();
    seen.clear();
    for (const Touch& t : c.touches) {
      if (t.kind == 'd') touch->PointerDown(t.id, {t.x, 500});
      if (t.kind == 'u') touch->PointerUp(t.id);
      if (t.kind == 'm') touch->Drag(t.id, {t.x, 500});
    }
    ASSERT_FALSE(seen.empty()) << c.name;
    EXPECT_EQ(seen.back(), c.lastReported) << c.name;
  }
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
