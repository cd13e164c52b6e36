#include <gtest/gtest.h>

#include "game/core/entities/GhostRider.h"
#include "game/core/managers/RunRecorder.h"
#include "tests/game/support/GameSceneFixture.h"

namespace {

using Kestrel::Core::Data::BestRun;
using Kestrel::Core::Entities::GhostRider;
using Kestrel::Core::Managers::LevelManager;
using Kestrel::Core::Managers::RunRecorder;

class GhostRiderTest : public testing_support::GameSceneFixture {
 protected:
  // A best run of level 0 whose path runs 30 steps down and to the side.
  void StoreBestRun(size_t steps = 30) {
    BestRun run;
    run.raceTime = static_cast<int32_t>(steps * 2);
    for (size_t i = 0; i < steps; ++i)
      run.path.push_back({{0.5f * static_cast<float>(i), -1.0f * static_cast<float>(i), 0.5f},
                          static_cast<float>(i)});
    store->SetBlob(LevelManager::Key(BestRun::kKey, 0), run.Encode());
  }

  void CreateWithGhost() {
    engine.AddSystem<RunRecorder>(engine);
    Create();
    engine::SceneObject& object = engine.scene().CreateObject("Ghost");
    ghost = &object.AddComponent<GhostRider>();
    ghost->gameManager = game;
    ghost->player = rider;
    engine.scene().Attach(object);
  }

  glm::vec3 GhostPosition() const { return ghost->model()->transform().position(); }

  GhostRider* ghost = nullptr;
};

TEST_F(GhostRiderTest, WaitsAtTheStartThenRidesThePathStepByStepFromTheFirstTouch) {
  StoreBestRun();
  CreateWithGhost();
  Run(1.2f);  // the controls are bound after a second
  ASSERT_TRUE(ghost->isShown());
  EXPECT_EQ(GhostPosition(), glm::vec3(0.0f, 0.0f, 0.5f));

  Down();
  Run(0.2f);  // ten physics steps of the race
  EXPECT_EQ(ghost->step(), 10u);
  EXPECT_EQ(GhostPosition(), glm::vec3(5.0f, -10.0f, 0.5f));
  // Drawn as the physics draws the rider: between its last two steps' places.
  Run(1.0f / 60.0f);
  const float share = engine.time().physicsStepFraction();
  ASSERT_GT(share, 0.1f);
  const glm::vec3 drawn = ghost->model()->transform().drawnPosition();
  const auto before = static_cast<float>(ghost->step() - 1);
  const glm::vec3 between =
      glm::mix(glm::vec3(0.5f * before, -before, 0.5f), GhostPosition(), share);
  EXPECT_NEAR(drawn.x, between.x, 1e-5f);
  EXPECT_NEAR(drawn.y, between.y, 1e-5f);

  // Its run over, it is gone; the rider rides on.
  Run(0.5f);
  EXPECT_FALSE(ghost->isShown());
  EXPECT_EQ(game->state(), GameManager::State::Normal);
}

TEST_F(GhostRiderTest, NoGhostWithoutABestRunOrWithTheSettingOff) {
  CreateWithGhost();
  Run(1.2f);
  EXPECT_FALSE(ghost->hasRun());
  EXPECT_FALSE(ghost->isShown());

  store->SetBlob(LevelManager::Key(BestRun::kKey, 0), "not a run");
  // A retry reloads the best run; the rebuilt attempt finds none that can be read.
  Down();
  Run(0.2f);
  game->RetryLevel();
  Run(1.0f);
  EXPECT_FALSE(ghost->hasRun());

  StoreBestRun();
  store->SetInt(GhostRider::kSettingKey, 0);
  Down();
  Run(0.2f);
  game->RetryLevel();
  Run(1.0f);
  EXPECT_FALSE(ghost->hasRun());
  store->SetInt(GhostRider::kSettingKey, 1);
  Down();
  Run(0.2f);
  game->RetryLevel();
  Run(1.0f);
  EXPECT_TRUE(ghost->hasRun());
  EXPECT_TRUE(ghost->isShown());
}

}  // namespace
