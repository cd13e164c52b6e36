#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace ui_testing {
namespace {

// A 400-unit window on a 2000-unit list that hangs from the window's top: the content's
// anchored y runs from 0 (top of the list showing) to 1600 (bottom of the list showing).
class ScrollViewTest : public UiTest {
 protected:
  void SetUp() override {
    engine::SceneObject& view = Box("View", canvas, {360, 640}, {400, 400});  // y 440..840
    scroll = &view.AddComponent<engine::ScrollView>();
    engine::SceneObject& list = engine.scene().Spawn("Content", &view);
    content = &list.AddComponent<engine::RectTransform>();
    content->anchorMin = content->anchorMax = content->pivot = {0.5f, 1.0f};
    content->sizeDelta = {400, 2000};
    scroll->content = content;
    engine::SceneObject& item = Box("Item", list, {200, 1950}, {400, 100});  // the window's top row
    item.AddComponent<engine::Button>().clicked.Subscribe(this, [this] { ++clicks; });
  }

  float y() const { return content->anchoredPosition.y; }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Tick(kFrame);
  }
  // Puts pointer 0 down at `from` and drags it up by `step` units a frame for `frames`
  // frames; returns where it is.
  glm::vec2 Drags(glm::vec2 from, float step, int frames) {
    Down(0, from);
    glm::vec2 at = from;
    for (int i = 0; i < frames; ++i) Drag(0, at += glm::vec2(0, step));
    return at;
  }

  engine::ScrollView* scroll = nullptr;
  engine::RectTransform* content = nullptr;
  int clicks = 0;
};

TEST_F(ScrollViewTest, AFlingGlidesOnAndSlowsDown) {
  const glm::vec2 at = Drags({360, 500}, 20.0f, 6);
  EXPECT_FLOAT_EQ(y(), 120.0f);  // the content followed the pointer exactly
  Up(0, at);
  float speed = scroll->velocity.y;
  EXPECT_GT(speed, 100.0f);
  float last = y();
  for (int i = 0; i < 30; ++i) {
    engine.Tick(kFrame);
    EXPECT_GT(y(), last);
    EXPECT_LT(scroll->velocity.y, speed);
    last = y();
    speed = scroll->velocity.y;
  }
  Frames(600);
  EXPECT_EQ(scroll->velocity.y, 0.0f);
  EXPECT_LT(y(), 1600.0f);
}

TEST_F(ScrollViewTest, AWrittenVelocityMovesTheContent) {
  scroll->velocity = {0.0f, 600.0f};
  Frames(10);
  EXPECT_GT(y(), 50.0f);  // roughly 600 x 10/60, less the slowing down
  EXPECT_LT(y(), 100.0f);
  EXPECT_GT(scroll->velocity.y, 0.0f);
  EXPECT_LT(scroll->velocity.y, 600.0f);
}

TEST_F(ScrollViewTest, ClampedContentStopsAtBothEnds) {
  scroll->movementType = engine::ScrollMovement::Clamped;
  struct Case {
    float velocity;
    float end;
    float normalized;
  };
  for (const Case& c : {Case{-3000.0f, 0.0f, 1.0f}, Case{30000.0f, 1600.0f, 0.0f}}) {
    scroll->velocity = {0.0f, c.velocity};
    Frames(120);
    EXPECT_NEAR(y(), c.end, 0.01f);
    EXPECT_EQ(scroll->velocity.y, 0.0f);
    EXPECT_NEAR(scroll->normalizedPosition(), c.normalized, 1e-4f);
  }
  // A drag past the end stops there too.
  content->anchoredPosition.y = 0.0f;
  Drags({360, 600}, -50.0f, 3);
  EXPECT_NEAR(y(), 0.0f, 0.01f);
}

TEST_F(ScrollViewTest, ElasticContentIsPulledPastTheEndAndSpringsBack) {
  Down(0, {360, 600});
  Drag(0, {360, 400});  // 200 units down past the top
  EXPECT_LT(y(), 0.0f);
  EXPECT_GT(y(), -200.0f);  // the pull shows less than the pointer moved
  Up(0, {360, 400});
  Frames(60);
  EXPECT_NEAR(y(), 0.0f, 0.01f);
  EXPECT_EQ(scroll->velocity.y, 0.0f);
}

TEST_F(ScrollViewTest, ADragThatStartsOnAButtonScrollsInsteadOfClicking) {
  Up(0, Drags({360, 820}, 30.0f, 4));  // starts on the item
  EXPECT_EQ(clicks, 0);
  EXPECT_GE(y(), 120.0f);
  scroll->StopMovement();
  content->anchoredPosition.y = 0.0f;
  Down(0, {360, 820});
  Drag(0, {362, 825});  // within the threshold: a wobbly tap
  Up(0, {362, 825});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace ui_testing
