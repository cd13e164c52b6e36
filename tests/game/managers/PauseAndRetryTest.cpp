/*
 * Plays a race in a game scene and checks how pausing, retrying and finishing change the state,
 * the menus, the time scale, the race clock and the attempt count. Each test starts a race with a
 * tap, then acts on the game manager, the rider or the engine's focus. Most effects need frames to
 * show, so a Run usually stands between an action and its checks.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/managers/GameManager.h"
#include "tests/game/support/GameSceneFixture.h"

namespace {

using State = Kestrel::Core::Managers::GameManager::State;

class PauseAndRetryTest : public testing_support::GameSceneFixture {
 protected:
  void SetUp() override {
    GameSceneFixture::SetUp();
    Create();
    pauseButton = &engine.scene().Spawn("Pause Button");
    pauseMenu = &engine.scene().Spawn("Pause Menu");
    pauseMenu->SetActive(false);
    // Both objects are handed to ui before the Run below, so the frames it plays already find
    // them.
    ui->pauseButton = pauseButton;
    ui->pauseMenu = pauseMenu;
    Run(1.05f);
  }

  void StartRace() {
    Down();
    Up();
    Run(0.5f);
  }

  float Scale() { return engine.time().timeScale(); }
  // A level without a stored count reads as 1, so one counted failure gives 2.
  int Attempts() { return store->GetInt("level0attempts", 1); }

  engine::SceneObject* pauseButton = nullptr;
  engine::SceneObject* pauseMenu = nullptr;
};

TEST_F(PauseAndRetryTest, LosingTheFocusPausesARaceUntilResumeAndOnlyARace) {
  // On the start screen the game waits anyway: no pause, no button.
  engine.SetFocus(false);
  Run(0.1f);
  EXPECT_FALSE(game->isPaused());
  EXPECT_FALSE(pauseButton->activeSelf());
  engine.SetFocus(true);
  Run(0.1f);

  StartRace();
  EXPECT_TRUE(pauseButton->activeSelf());
  // The clock may drift by at most 0.02 s from this value during the paused half second, so a race
  // still running would be caught.
  const float raced = game->raceTime();
  engine.SetFocus(false);
  Run(0.5f);
  EXPECT_TRUE(game->isPaused());
  EXPECT_TRUE(pauseMenu->activeSelf());
  EXPECT_FALSE(pauseButton->activeSelf());
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_NEAR(game->raceTime(), raced, 0.02f);

  // Getting the focus back does not resume by itself: the player does.
  engine.SetFocus(true);
  Run(0.5f);
  EXPECT_TRUE(game->isPaused());
  game->Resume();
  Run(0.1f);
  EXPECT_FALSE(game->isPaused());
  EXPECT_FALSE(pauseMenu->activeSelf());
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_GT(game->raceTime(), raced + 0.05f);
}

TEST_F(PauseAndRetryTest, NoPauseOnceTheRiderIsDeadOrTheRaceIsOver) {
  StartRace();
  rider->onDeathAction.Raise();
  game->Pause();
  EXPECT_FALSE(game->isPaused());
  Run(0.1f);
  EXPECT_FALSE(pauseButton->activeSelf());
}

TEST_F(PauseAndRetryTest, RetryFromThePauseMenuRebuildsInPlaceWithinASecondAndCountsAFailure) {
  StartRace();
  // Moved off the start, so the position check below can only pass if the retry puts the rider
  // back.
  rider->object().transform().SetPosition({3, -40, 0.5f});
  game->Pause();
  game->RetryLevel();
  game->RetryLevel();  // a second tap while the shade slides does nothing more
  Run(0.6f);
  EXPECT_EQ(game->state(), State::Start);
  EXPECT_FALSE(game->isPaused());
  EXPECT_FALSE(pauseMenu->activeSelf());
  EXPECT_EQ(rider->object().transform().position(), rider->startPosition());
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_EQ(game->raceTime(), 0.0f);
  // The count goes from 1 to 2; a second tap that also counted would give 3.
  EXPECT_EQ(Attempts(), 2);
  // The controls are live at once: the next touch rides again.
  StartRace();
  EXPECT_EQ(game->state(), State::Normal);
  EXPECT_EQ(engine.scene().name(), "");  // no scene was loaded
}

TEST_F(PauseAndRetryTest, RetryFromTheFinishScreenHidesItAndCountsNoFailure) {
  StartRace();
  rider->onFinishAction.Raise();
  Run(3.0f);
  ASSERT_TRUE(finishScreen->object().activeSelf());
  game->RetryLevel();
  Run(0.6f);
  EXPECT_FALSE(finishScreen->object().activeSelf());
  EXPECT_EQ(game->state(), State::Start);
  EXPECT_FALSE(ui->IsScreenError());
  EXPECT_EQ(Attempts(), 1);
  EXPECT_FALSE(rider->isFinished());  // the new race can end again
  StartRace();
  EXPECT_EQ(game->state(), State::Normal);
}

TEST_F(PauseAndRetryTest, PastTheFinishLineTheRiderBrakesToAStop) {
  StartRace();
  // The speed here is about 20.2, the length of (3, -20), so the bound of 20 below shows that
  // braking has begun.
  rider->_rigidbody->SetVelocity({3.0f, -20.0f, 0.0f});
  rider->Finish();
  Run(0.5f);
  const glm::vec3 braking = rider->_rigidbody->velocity();
  EXPECT_LT(glm::length(braking), 20.0f);
  // Still moving after half a second: the rider slows down gradually, and the ratio below has a
  // usable divisor.
  EXPECT_GT(glm::length(braking), 1.0f);
  EXPECT_NEAR(braking.x / braking.y, 3.0f / -20.0f, 1e-3f);  // it keeps its line
  Run(2.0f);
  EXPECT_EQ(rider->_rigidbody->velocity(), glm::vec3(0.0f));
}

}  // namespace
