#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Store.h"
#include "game/core/data/CheckpointData.h"
#include "game/core/entities/Checkpoint.h"
#include "game/core/managers/GameManager.h"
#include "tests/game/support/GameSceneFixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using State = Kestrel::Core::Managers::GameManager::State;

// The ways out of an attempt, with a death delay of levelResetTime 2 s and camera moves of
// d = 1 s: a death resets after 1 s of game time and then 1 s of real time.
class LevelTransitionsTest : public testing_support::GameSceneFixture {
 protected:
  // A race under way: created, controls bound, first touch given.
  void StartRace() {
    Create();
    Run(1.05f);
    Down();
    Up();
  }

  int Attempts() { return store->GetInt("level0attempts", 1); }
};

TEST_F(LevelTransitionsTest, TwoQuickDeathsGiveOneFailureOneStoredAttemptAndOneRebuild) {
  StartRace();
  Run(1.0f);
  const glm::vec3 start = rider->startPosition();
  rider->object().transform().SetPosition({4, -30, 0.5f});
  rider->onDeathAction.Raise();
  EXPECT_EQ(game->state(), State::Lost);
  EXPECT_TRUE(redScreen->activeSelf());
  EXPECT_TRUE(touch->onPointerDown.empty());
  rider->onDeathAction.Raise();
  EXPECT_THAT(Events(), ElementsAre("LevelStart 1/1", "LevelFail 1/1"));

  // levelResetTime - d of game time, while the fall plays out at time scale 1.
  Run(0.95f);
  EXPECT_EQ(Attempts(), 1);
  Run(0.1f);
  EXPECT_EQ(Attempts(), 2);

  // Then d of real time, also with the game paused.
  engine.time().SetTimeScale(0.0f);
  Run(0.9f);
  EXPECT_EQ(game->state(), State::Lost);
  Run(0.15f);
  EXPECT_EQ(game->state(), State::Start);
  EXPECT_EQ(rider->object().transform().position(), start);
  EXPECT_FALSE(rider->isDead());
  EXPECT_FALSE(redScreen->activeSelf());
  EXPECT_FALSE(startAnimator->GetBool("Game Start"));  // the start screen is back
  EXPECT_EQ(touch->onPointerDown.size(), 2u);          // bound at once on a restart
  EXPECT_EQ(engine.time().timeScale(), 0.0f);
  EXPECT_EQ(game->raceTime(), 0.0f);
  EXPECT_EQ(Attempts(), 2);

  // The next touch starts the next attempt; the speed read-out stays at 0 (the rider died).
  Down();
  EXPECT_EQ(game->state(), State::Normal);
  EXPECT_EQ(engine.time().timeScale(), 1.0f);
  engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(speedText->text, "0.0");
  // The attempt number is the one loaded with the scene until the next load.
  EXPECT_THAT(Events(), ElementsAre("LevelStart 1/1", "LevelFail 1/1", "LevelStart 1/1"));
}

TEST_F(LevelTransitionsTest, ADeathOnALevelCompletedBeforeStillReportsAFailure) {
  store->SetInt("level0completed", 0);
  StartRace();
  rider->onDeathAction.Raise();
  EXPECT_THAT(Events(), ElementsAre("LevelFail 1/1"));
}

TEST_F(LevelTransitionsTest, AFinishBeforeTheDelayedResetCancelsItAndCompletesTheLevel) {
  StartRace();
  rider->onDeathAction.Raise();
  Run(0.5f);
  rider->onFinishAction.Raise();
  Run(3.0f);
  EXPECT_EQ(game->state(), State::Finished);
  EXPECT_EQ(Attempts(), 1);
  EXPECT_TRUE(store->HasKey("level0completed"));
  EXPECT_FALSE(redScreen->activeSelf());
}

TEST_F(LevelTransitionsTest, AFinishAfterTheResetFiredBringsBothScreensUpAndReloadsOnce) {
  StartRace();
  rider->onDeathAction.Raise();
  Run(1.05f);  // the delayed reset has fired: one failure stored
  EXPECT_EQ(Attempts(), 2);
  rider->onFinishAction.Raise();
  Run(1.0f);  // the rebuild shows the start screen while the finish screen is up
  EXPECT_TRUE(finishScreen->object().activeSelf());
  EXPECT_FALSE(startAnimator->GetBool("Game Start"));
  // The screen check answered with one reload, however many frames it saw the error: the
  // shade slid in once, all the way, and the finish screen faded out.
  EXPECT_GT(shade->anchoredPosition.x, 0.0f);
  EXPECT_FALSE(buttonsAnimator->enabled());
  Run(1.1f);
  EXPECT_FLOAT_EQ(shade->anchoredPosition.x, 0.0f);
}

TEST_F(LevelTransitionsTest, NextLevelCountsOnFromTheStoredCounterAndResetDataStartsOver) {
  StartRace();
  game->NextLevel();
  EXPECT_EQ(store->GetInt("currentlevel", -1), 1);  // the list's length: the load wraps it
  game->NextLevel();                                // a second tap while the scene changes
  EXPECT_EQ(store->GetInt("currentlevel", -1), 1);
  EXPECT_EQ(Attempts(), 1);  // no failed attempt

  game->ResetData();
  EXPECT_TRUE(store->All().empty());
}

TEST_F(LevelTransitionsTest, ResetDataThenNextLevelGivesOne) {
  store->SetInt("currentlevel", 7);
  StartRace();
  game->ResetData();
  game->NextLevel();
  EXPECT_EQ(store->GetInt("currentlevel", -1), 1);
}

TEST_F(LevelTransitionsTest, ACounterAtItsLargestGoesOnFromTheNextLevelsPlace) {
  store->SetInt("currentlevel", std::numeric_limits<int32_t>::max());
  StartRace();
  game->NextLevel();
  // The fixture's list has one level, so the level played was index 0.
  EXPECT_EQ(store->GetInt("currentlevel", -1), 1);
}

TEST_F(LevelTransitionsTest, TheRebuildResetsTheCourseButNotWhatIsSwitchedOff) {
  Kestrel::Core::Data::CheckpointData checkpointData;
  checkpointData.interactableRadius = 1.0f;
  std::vector<engine::SceneObject*> checkpoints;
  levelContents = [&](engine::Scene& scene, engine::SceneObject& level) {
    engine::SceneObject& hidden = scene.CreateObject("Hidden", &level);
    hidden.SetActive(false);
    for (engine::SceneObject* parent : {&level, &hidden}) {
      engine::SceneObject& object = scene.CreateObject("Checkpoint", parent);
      object.transform().SetPosition({0, -20, 1});
      auto& checkpoint = object.AddComponent<Kestrel::Core::Entities::Checkpoint>();
      checkpoint._checkpointData = &checkpointData;
      checkpoint._rigidbody = &object.AddComponent<engine::Rigidbody>();
      checkpoint._rigidbody->SetKinematic(true);
      checkpoint._collider = &object.AddComponent<engine::SphereCollider>();
      checkpoints.push_back(&object);
    }
  };
  StartRace();
  // Starts run when an object comes alive: let the hidden one record its place too.
  checkpoints[1]->parent()->SetActive(true);
  engine.Tick(1.0f / 60.0f);
  checkpoints[1]->parent()->SetActive(false);
  for (engine::SceneObject* object : checkpoints) object->transform().SetPosition({5, -40, 1});

  rider->onDeathAction.Raise();
  Run(2.2f);
  ASSERT_EQ(game->state(), State::Start);
  EXPECT_EQ(checkpoints[0]->transform().position(), glm::vec3(0, -20, 1));
  EXPECT_EQ(checkpoints[1]->transform().position(), glm::vec3(5, -40, 1));
}

}  // namespace
