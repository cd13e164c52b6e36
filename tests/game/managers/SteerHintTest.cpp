/*
 * Checks that the steer hint appears on the first ride, stays while the finger is still, and goes
 * for good at the first drag, which is remembered in the store.
 */
#include <gtest/gtest.h>

#include "engine/store/Store.h"
#include "game/core/managers/GameManager.h"
#include "tests/game/support/GameSceneFixture.h"

namespace {

class SteerHintTest : public testing_support::GameSceneFixture {
 protected:
  // The game scene, its controls bound, the first touch given.
  void Ride() {
    Create();
    hint = &engine.scene().Spawn("Steer Hint");
    // Hidden at first, so a visible hint was shown by the game.
    hint->SetActive(false);
    ui->steerHint = hint;
    Run(1.05f);
    Down();
    Run(0.2f);
  }

  void Steer() {
    touch->Drag(0, {460.0f, 600.0f});
    Run(0.3f);
  }

  engine::SceneObject* hint = nullptr;
};

TEST_F(SteerHintTest, TheFirstLevelShowsTheHintUntilTheFirstSteerAndNeverAgain) {
  Ride();
  EXPECT_TRUE(hint->activeSelf());
  Run(1.0f);  // holding still keeps it
  EXPECT_TRUE(hint->activeSelf());
  Steer();
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_TRUE(store->HasKey("hintsteershown"));
}

TEST_F(SteerHintTest, ARiderWhoHasSteeredBeforeSeesNoHint) {
  // Stored before Ride, so the key is there when the scene is created.
  store->SetInt("hintsteershown", 1);
  Ride();
  EXPECT_FALSE(hint->activeSelf());
}

}  // namespace
