#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/RunReport.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/GameModule.h"
#include "game/core/managers/GameManager.h"
#include "tests/game/support/GameSceneFixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

using State = Kestrel::Core::Managers::GameManager::State;

// One attempt of a level from the scene's creation to the finish screen.
class AttemptFlowTest : public testing_support::GameSceneFixture {
 protected:
  // Creation and the start screen's wait, up to the moment the controls are bound.
  void CreateAndWaitForControls() {
    Create();
    Run(1.05f);
  }

  void Drag(int id, float x) { touch->Drag(id, {x, 600.0f}); }
};

TEST_F(AttemptFlowTest, CreationPausesTheGameAndShowsTheStartScreenAfterTheCameraMove) {
  Create();
  EXPECT_EQ(game->state(), State::None);
  EXPECT_EQ(engine.time().timeScale(), 0.0f);
  ASSERT_NE(levels->currentLevel(), nullptr);
  EXPECT_EQ(startScreen->levelText->text, "1");
  EXPECT_EQ(startScreen->goals[1]->notificationType(), Type::CollectCheckpoints);
  EXPECT_EQ(tasks->levelTasks().size(), 2u);
  EXPECT_EQ(ring->object().parent(), &rider->object());
  EXPECT_FALSE(speedText->object().activeSelf());
  EXPECT_FALSE(startScreen->object().activeSelf());

  // Touches before the controls are bound do nothing.
  Run(0.5f);
  Down();
  Drag(0, 500.0f);
  Up();
  EXPECT_EQ(game->state(), State::None);
  EXPECT_EQ(engine.time().timeScale(), 0.0f);
  EXPECT_EQ(rider->angle(), 0.0f);

  Run(0.55f);
  EXPECT_TRUE(startScreen->object().activeSelf());
  EXPECT_FLOAT_EQ(shade->anchoredPosition.x, -1800.0f);
  EXPECT_EQ(touch->onPointerDown.size(), 2u);  // the board's drag reference, then the start
  EXPECT_EQ(touch->onDragFloat.size(), 1u);
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(AttemptFlowTest, FirstTouchStartsTheRaceOnceAndLaterTouchesOnlyResetTheDrag) {
  CreateAndWaitForControls();
  Down(0, 300.0f);
  EXPECT_EQ(engine.time().timeScale(), 1.0f);
  EXPECT_EQ(game->state(), State::Normal);
  EXPECT_TRUE(startAnimator->GetBool("Game Start"));
  EXPECT_FALSE(startScreen->homeButton->activeSelf());
  EXPECT_EQ(touch->onPointerDown.size(), 1u);  // StartGame unbound itself
  EXPECT_THAT(Events(), ElementsAre("LevelStart 1/1"));

  Drag(0, 400.0f);
  const float turned = rider->angle();
  EXPECT_NE(turned, 0.0f);
  Up();

  // A second touch: no new start; the drag is measured from the new finger, so the angle
  // holds until it moves.
  engine.time().SetTimeScale(0.5f);
  Down(0, 100.0f);
  EXPECT_EQ(engine.time().timeScale(), 0.5f);
  EXPECT_EQ(rider->angle(), turned);
  EXPECT_THAT(Events(), ElementsAre("LevelStart 1/1"));
}

TEST_F(AttemptFlowTest, AfterEveryFrameTheReadOutAndPointersFollowTheRider) {
  CreateAndWaitForControls();
  Down();
  engine.time().SetTimeScale(0.0f);  // no physics step touches the velocity
  rider->_rigidbody->SetVelocity({3.0f, -4.0f, 0.0f});
  engine::SceneObject& checkpoint = engine.scene().Spawn("Checkpoint");
  checkpoint.transform().SetPosition({0, -6, 0.5f});
  rider->onCheckpointDetect.Raise(&checkpoint.transform());
  engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(speedText->text, "5.0");
  ASSERT_EQ(ring->targets().size(), 1u);
  EXPECT_TRUE(ring->pointers()[0]->object().activeSelf());

  rider->onCheckpointUndetect.Raise(&checkpoint.transform());
  engine.Tick(1.0f / 60.0f);
  EXPECT_TRUE(ring->targets().empty());
  EXPECT_FALSE(ring->pointers()[0]->object().activeSelf());
}

TEST_F(AttemptFlowTest, FinishHandsOverTheResultsSavesAndLetsOneTouchSpeedUpTheTally) {
  CreateAndWaitForControls();
  Down();
  Up();
  Run(2.0f);
  rider->onPickupCheckpoint.Raise();
  rider->onPickupCheckpoint.Raise();
  const float raceTime = game->raceTime();
  rider->onFinishAction.Raise();

  EXPECT_EQ(game->state(), State::Finished);
  EXPECT_EQ(finishScreen->levelManager.get(), levels);
  EXPECT_EQ(finishScreen->levelTimeText->text, fmt::format("{:.2f}", raceTime));
  EXPECT_EQ(finishScreen->levelText->text, "1");
  EXPECT_EQ(finishScreen->goals[1]->notificationType(), Type::CollectCheckpoints);
  EXPECT_TRUE(store->HasKey("level0completed"));
  EXPECT_THAT(Events(), ElementsAre("LevelStart 1/1", "LevelComplete 1/1", "Design:Level1:Task1"));
  EXPECT_FALSE(speedText->object().activeSelf());

  // The finish screen comes up half a second of game time later.
  Run(0.45f);
  EXPECT_FALSE(finishScreen->object().activeSelf());
  Run(0.1f);
  EXPECT_TRUE(finishScreen->object().activeSelf());

  // The first touch speeds the tally up and unbinds itself; later touches do nothing.
  Down(1);
  EXPECT_EQ(engine.time().timeScale(), gameData.finishAnimationSpeedMult);
  EXPECT_TRUE(touch->onPointerDown.empty());
  EXPECT_TRUE(touch->onDragFloat.empty());
  engine.time().SetTimeScale(1.0f);
  Up(1);
  Down(1);
  EXPECT_EQ(engine.time().timeScale(), 1.0f);
  EXPECT_EQ(game->state(), State::Finished);
}

TEST_F(AttemptFlowTest, ALevelCompletedBeforeSendsNoStartOrCompleteEvent) {
  store->SetInt("level0completed", 0);
  store->SetInt("level0attempts", 3);
  CreateAndWaitForControls();
  Down();
  EXPECT_EQ(game->state(), State::Normal);
  rider->onFinishAction.Raise();
  EXPECT_EQ(game->state(), State::Finished);
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(AttemptFlowTest, FinishAfterADeathKeepsTheCameraWhereTheRiderIs) {
  CreateAndWaitForControls();
  Down();
  rider->object().transform().SetPosition({4, -30, 0.5f});
  game->ChangeState(State::Lost);
  redScreen->SetActive(true);
  rider->onFinishAction.Raise();
  EXPECT_EQ(game->state(), State::Finished);
  EXPECT_EQ(camera->_fixedValues, glm::vec3(4, -30, 0.5f));
  EXPECT_FALSE(redScreen->activeSelf());
}

TEST_F(AttemptFlowTest, ReadingTheRunReportDuringTheTallyChangesNothing) {
  engine::TypeRegistry types;
  fallline::RegisterGameModule(engine, types);
  CreateAndWaitForControls();
  Down();
  Up();
  Run(1.0f);
  rider->onPickupCheckpoint.Raise();  // 1 of the 2 the level asks for
  rider->onFinishAction.Raise();
  rider->onPickupCheckpoint.Raise();  // past the line: its task line counts on
  Run(0.6f);                          // the finish screen is up

  // Read before the tally credits the rows: it reports the values the attempt ended with.
  const engine::ReportValue report = engine::BuildRunReport(engine);
  const auto& reported =
      std::get<engine::ReportValue::Array>(report.Find("game")->Find("tasks")->data());
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(std::get<float>(reported[0].Find("value")->data()), 1.0f);
  EXPECT_FALSE(std::get<bool>(reported[0].Find("isCompleted")->data()));

  finishScreen->StartCompletedTasksAnimation();
  Run(2.0f);
  EXPECT_FALSE(tasks->levelTasks()[0].isCompleted);
  EXPECT_EQ(store->GetInt("level0tasks", -1), 0b10);  // the finish time only
  EXPECT_THAT(Events(), ElementsAre("LevelStart 1/1", "LevelComplete 1/1", "Design:Level1:Task1",
                                    "Design:Level1:Task3"));  // the goal and the finish time
}

}  // namespace
