#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/managers/GameManager.h"
#include "game/core/ui/TaskNotificationText.h"
#include "tests/game/support/GameSceneFixture.h"

using Kestrel::Core::UI::TaskNotificationText;
using State = Kestrel::Core::Managers::GameManager::State;

namespace {

// A controller in a whole game scene, with the rider placed on the course.
class GameManagerTest : public testing_support::GameSceneFixture {
 protected:
  void SetUp() override {
    GameSceneFixture::SetUp();
    Create();
    rider->object().transform().SetPosition({3, -20, 0.5f});
  }

  // The tracker's tasks; the scene has three task lines.
  void Tasks(std::vector<LevelTask> list) { game->taskManager->GetTasks(list); }
  float Value(size_t task) { return game->taskManager->RetreiveTasks()[task].value; }

  // One jump of `steps` airborne physics steps of 0.02 s, 0.1 units each, then a landing.
  void Jump(int steps) {
    for (int i = 0; i < steps; ++i) game->AddJumpStats(0.1f);
    game->ResetJumpStats();
  }
};

TEST_F(GameManagerTest, JumpsCountOncePastTheAirTimeThresholdAndCreditTheirWholeFlight) {
  taskData.data = {{Type::AirTime, 2, 0, 0.5f}, {Type::JumpDistance, 4, 0, 2.0f}};
  Tasks({{Type::AirTime, false, 0, 9},
         {Type::JumpCount, false, 0, 9},
         {Type::JumpDistance, false, 0, 99}});
  game->SetupCacheLimits();

  Jump(20);  // 0.4 s and 2.0 units: neither threshold is passed
  EXPECT_FLOAT_EQ(Value(0), 0.0f);
  EXPECT_FLOAT_EQ(Value(1), 0.0f);
  EXPECT_FLOAT_EQ(Value(2), 0.0f);

  Jump(30);  // 0.6 s and 3 units: counted once, with the whole flight
  EXPECT_NEAR(Value(0), 0.6f, 0.021f);
  EXPECT_FLOAT_EQ(Value(1), 1.0f);
  EXPECT_NEAR(Value(2), 3.0f, 0.11f);
}

TEST_F(GameManagerTest, WithoutThresholdsEveryAirborneStepCreditsAtOnceAndNoJumpCounts) {
  Tasks({{Type::AirTime, false, 0, 9},
         {Type::JumpCount, false, 0, 9},
         {Type::JumpDistance, false, 0, 99}});
  game->SetupCacheLimits();
  Jump(30);
  EXPECT_NEAR(Value(0), 0.6f, 1e-4f);
  EXPECT_FLOAT_EQ(Value(1), 0.0f);
  EXPECT_NEAR(Value(2), 3.0f, 1e-4f);
}

TEST_F(GameManagerTest, TheRaceClockRunsInNormalAndFinishingOnly) {
  Tasks({{Type::FinishTime, false, 0, 60}, {Type::CollectCheckpoints, false, 0, 3}});
  struct Case {
    State state;
    bool runs;
  };
  const Case cases[] = {{State::None, false},     {State::Normal, true}, {State::Finishing, true},
                        {State::Finished, false}, {State::Lost, false},  {State::Start, false}};
  for (const Case& c : cases) {
    game->ChangeState(c.state);
    engine.time().SetTimeScale(1.0f);
    const float before = game->raceTime();
    const float taskBefore = Value(0);
    engine.Tick(0.1f);  // five physics steps
    EXPECT_NEAR(game->raceTime() - before, c.runs ? 0.1f : 0.0f, 1e-5f)
        << static_cast<int>(c.state);
    EXPECT_NEAR(Value(0) - taskBefore, c.runs ? 0.1f : 0.0f, 1e-5f) << static_cast<int>(c.state);
  }
  game->AddCheckpoint();
  EXPECT_FLOAT_EQ(Value(1), 1.0f);
}

TEST_F(GameManagerTest, EntryActionsDriveTheCameraAndReenteringDoesNothing) {
  auto& rig = *game->cameraManager;
  engine.time().SetTimeScale(1.0f);
  game->ChangeState(State::None);  // already None: not even the time freeze runs
  EXPECT_EQ(engine.time().timeScale(), 1.0f);

  game->ChangeState(State::Normal);
  EXPECT_EQ(rig._target.get(), &game->player->object());
  EXPECT_TRUE(rig._useTargetX && rig._useTargetY && !rig._useTargetZ);
  EXPECT_TRUE(rig._useDirectionOffset);

  game->FinishingGame();  // keeps the rider's y of this moment, offset off
  EXPECT_EQ(game->state(), State::Finishing);
  EXPECT_TRUE(rig._useFixedY);
  EXPECT_FALSE(rig._useFixedX);
  EXPECT_FLOAT_EQ(rig._fixedValues.y, -20.0f);
  EXPECT_FALSE(rig._useDirectionOffset);

  game->ChangeState(State::Lost);
  EXPECT_EQ(rig._target.get(), nullptr);

  game->ChangeState(State::None);
  EXPECT_EQ(engine.time().timeScale(), 0.0f);

  game->ChangeState(State::Reset);  // flies to the sky point on real time
  for (int i = 0; i < 61; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_NEAR(glm::length(rig._camera->transform().position() - cameraData.startScenePoint), 0.0f,
              1e-3f);
}

}  // namespace
