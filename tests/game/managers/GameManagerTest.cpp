#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/managers/GameManager.h"
#include "game/core/ui/TaskNotificationText.h"

using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Managers::GameManager;
using Kestrel::Core::UI::TaskNotificationText;
using State = GameManager::State;
using Type = LevelTask::Type;

namespace {

// A controller with real task lines for the level's tasks, a camera rig and a rider.
class GameManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    cameraData.directionOffsetSinAxis = Kestrel::Core::Data::CameraData::Axis::x;
    cameraData.directionOffsetCosAxis = Kestrel::Core::Data::CameraData::Axis::y;
    cameraData.startScenePoint = {0, 40, 40};
    cameraData.startSceneMoveDuration = 1.0f;
    engine::Scene& scene = engine.scene();
    game = &scene.Spawn("Game").AddComponent<GameManager>();
    game->mainData = &gameData;
    game->cameraData = &cameraData;
    game->taskData = &taskData;
    game->taskManager = &scene.Spawn("Tasks").AddComponent<Kestrel::Core::Managers::TaskManager>();
    game->cameraManager =
        &scene.Spawn("Rig").AddComponent<Kestrel::Core::Managers::CameraManager>();
    game->cameraManager->_camera = &scene.Spawn("Camera");
    game->cameraManager->_cameraData = &cameraData;
    engine::SceneObject& rider = scene.Spawn("Rider");
    rider.transform().SetPosition({3, -20, 0.5f});
    rider.AddComponent<engine::Rigidbody>().SetUseGravity(false);
    game->player = &rider.AddComponent<Kestrel::Core::Entities::Player>();
    game->player->_rigidbody = rider.GetComponent<engine::Rigidbody>();
    playerData.maxSpeed = 10.0f;
    game->player->_playerData = &playerData;
  }

  // Gives the tracker one task line per task.
  void Tasks(std::vector<LevelTask> tasks) {
    for (size_t i = 0; i < tasks.size(); ++i) {
      engine::SceneObject& line = engine.scene().Spawn("Line");
      auto& text = line.AddComponent<TaskNotificationText>();
      text._text = &line.AddComponent<engine::RichTextLabel>();
      text._transform = &line.AddComponent<engine::RectTransform>();
      text._crossingLine = &engine.scene().Spawn("Cross", &line).AddComponent<engine::UiImage>();
      text._tasksData = &taskData;
      game->taskManager->_taskNotifications.push_back(&text);
    }
    game->taskManager->GetTasks(tasks);
  }
  float Value(size_t task) { return game->taskManager->RetreiveTasks()[task].value; }

  // One jump of `steps` airborne physics steps of 0.02 s, 0.1 units each, then a landing.
  void Jump(int steps) {
    for (int i = 0; i < steps; ++i) game->AddJumpStats(0.1f);
    game->ResetJumpStats();
  }

  engine::Engine engine;
  Kestrel::Core::Data::GameData gameData;
  Kestrel::Core::Data::CameraData cameraData;
  Kestrel::Core::Data::TaskData taskData;
  Kestrel::Core::Data::PlayerData playerData;
  GameManager* game = nullptr;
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
