/*
 * Checks what a UIManager does with the speed read-out, the shade, the delayed screens and the
 * pointer ring when called directly. The fixture builds the scene, and Run moves time on between a
 * call and its check. The tests set the time scale because some effects run on real time and go on
 * while the game is paused, whereas others wait for game time.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/ui/UIManager.h"
#include "tests/game/support/GameSceneFixture.h"

namespace {

// The coordinator in a scene with both screens, the ring, the read-out and the shade, and
// no controller: the tests call it directly.
class UIManagerTest : public testing_support::GameSceneFixture {
 protected:
  void SetUp() override {
    GameSceneFixture::SetUp();
    BuildScene();
  }
};

// The value is rounded, not cut off: 7.96 reads "8.0".
TEST_F(UIManagerTest, SpeedReadOutHasOneDecimal) {
  const struct {
    float value;
    const char* text;
  } cases[] = {{12.345f, "12.3"}, {0.0f, "0.0"}, {7.96f, "8.0"}};
  for (const auto& c : cases) {
    ui->ShowSpeed(c.value);
    EXPECT_EQ(speedText->text, c.text);
  }
}

TEST_F(UIManagerTest, ShadeSlidesOnRealTimeAndAStartedSlideEndsAtOnce) {
  engine.time().SetTimeScale(0.0f);  // the start screen's pause
  // The shade crosses in one direction: closing brings it from 1800 to 0, and opening takes it on
  // from 0 to -1800.
  ui->CloseShade(1.0f);
  EXPECT_FLOAT_EQ(shade->anchoredPosition.x, 1800.0f);
  Run(0.5f);
  const float halfway = shade->anchoredPosition.x;
  EXPECT_GT(halfway, 0.0f);
  EXPECT_LT(halfway, 1800.0f);

  // The close jumps to its end (0), then the open starts from (0, 0).
  shade->anchoredPosition.y = 25.0f;
  ui->OpenShade(1.0f);
  EXPECT_FLOAT_EQ(shade->anchoredPosition.x, 0.0f);
  EXPECT_FLOAT_EQ(shade->anchoredPosition.y, 0.0f);
  Run(0.5f);
  EXPECT_LT(shade->anchoredPosition.x, 0.0f);
  Run(0.6f);
  EXPECT_FLOAT_EQ(shade->anchoredPosition.x, -1800.0f);
  // The close that was cut short must be gone too, not just the finished open; otherwise it would
  // go on pulling the shade back.
  EXPECT_EQ(engine.RequireSystem<engine::TweenSystem>().activeCount(), 0);
}

TEST_F(UIManagerTest, StartScreenDelayIgnoresTheTimeScaleAndTheFinishScreenDelayFollowsIt) {
  engine.time().SetTimeScale(0.0f);
  ui->ShowStartScreen(1.0f);
  ui->ShowFinishScreen();
  // The read-out is hidden at once, before either delay has run.
  EXPECT_FALSE(speedText->object().activeSelf());
  Run(0.9f);
  EXPECT_FALSE(startScreen->object().activeSelf());
  Run(0.2f);
  EXPECT_TRUE(startScreen->object().activeSelf());
  EXPECT_FALSE(finishScreen->object().activeSelf());  // paused game time

  engine.time().SetTimeScale(1.0f);
  // The 1.1 s spent paused count for nothing. The finish screen is still down after 0.45 s of game
  // time and up after 0.55 s.
  Run(0.45f);
  EXPECT_FALSE(finishScreen->object().activeSelf());
  Run(0.1f);
  EXPECT_TRUE(finishScreen->object().activeSelf());
}

TEST_F(UIManagerTest, ScreenErrorOnlyWhenTheFinishScreenIsUpWhileTheStartScreenShows) {
  const struct {
    bool raceStarted;  // the start screen's "Game Start"
    bool finishShown;
    bool error;
  } cases[] = {
      {true, false, false}, {true, true, false}, {false, false, false}, {false, true, true}};
  for (const auto& c : cases) {
    startAnimator->SetBool("Game Start", c.raceStarted);
    finishScreen->object().SetActive(c.finishShown);
    EXPECT_EQ(ui->IsScreenError(), c.error) << c.raceStarted << c.finishShown;
  }
  // The finish screen's own flag counts, whatever its parents.
  engine::SceneObject& holder = engine.scene().Spawn("Holder");
  finishScreen->object().SetParent(&holder);
  holder.SetActive(false);
  EXPECT_TRUE(ui->IsScreenError());
}

TEST_F(UIManagerTest, PointerRingRidesWithTheRiderTurnedFlat) {
  // The ring starts with a position and scale of its own, so the checks prove that attaching
  // resets both.
  ring->object().transform().SetPosition({5, 6, 7});
  ring->object().transform().SetLocalScale({3, 3, 3});
  rider->object().transform().SetPosition({1, -40, 0.5f});
  ui->AttachCheckpointPointer(*rider);
  const engine::Transform& placed = ring->object().transform();
  EXPECT_EQ(ring->object().parent(), &rider->object());
  EXPECT_EQ(placed.localPosition(), glm::vec3(0.0f));
  EXPECT_EQ(placed.localScale(), glm::vec3(1.0f));
  const glm::quat expected = engine::Transform::QuatFromEuler({-90.0f, 0.0f, 0.0f});
  // A quaternion and its negative are the same rotation, so the size of the dot product is
  // compared and its sign ignored.
  EXPECT_NEAR(std::abs(glm::dot(placed.localRotation(), expected)), 1.0f, 1e-6f);

  // The ring is not attached again: as a child at local zero it follows the rider's move.
  rider->object().transform().SetPosition({2, -50, 0.5f});
  EXPECT_NEAR(glm::length(placed.position() - glm::vec3(2, -50, 0.5f)), 0.0f, 1e-5f);
}

}  // namespace
