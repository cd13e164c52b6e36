#include "game/core/managers/GameManager.h"

#include "engine/core/Engine.h"

namespace Kestrel::Core::Managers {

using Data::LevelTask;

engine::EnumInfo DescribeEnum(GameManager::State*) {
  return {"GameManager.State",
          {{"None", 0},
           {"Start", 1},
           {"Normal", 2},
           {"Finished", 3},
           {"Finishing", 4},
           {"Lost", 5},
           {"Reset", 6}}};
}

const char* ToString(GameManager::State state) {
  switch (state) {
    case GameManager::State::None:
      return "None";
    case GameManager::State::Start:
      return "Start";
    case GameManager::State::Normal:
      return "Normal";
    case GameManager::State::Finished:
      return "Finished";
    case GameManager::State::Finishing:
      return "Finishing";
    case GameManager::State::Lost:
      return "Lost";
    case GameManager::State::Reset:
      return "Reset";
  }
  return "Unknown";
}

std::string GameManager::CheckContent() const {
  if (!touchManager || !levelManager || !cameraManager || !taskManager || !player)
    return "GameManager needs touchManager, levelManager, cameraManager, taskManager and player";
  if (!mainData || !cameraData || !taskData)
    return "GameManager needs mainData, cameraData and taskData";
  return {};
}

void GameManager::ChangeState(State state) {
  if (state == _state) return;
  _state = state;
  CameraManager& camera = *cameraManager;
  switch (state) {
    case State::None:
      engine().time().SetTimeScale(0.0f);
      break;
    case State::Start:
      camera.MoveToStart(player->startPosition());
      break;
    case State::Normal:
      camera.SetTarget(&player->object(), true, true, false);
      camera.SetFixedFlags(false, false, false);
      camera._useDirectionOffset = true;
      break;
    case State::Finished:
    case State::Lost:
      camera.SetTarget(nullptr, true, true, true);
      break;
    case State::Finishing:
      camera.SetFixedPosition(glm::vec3(0.0f, _isFinishingY, 0.0f), std::vector<int32_t>{1});
      camera._useDirectionOffset = false;
      break;
    case State::Reset:
      camera.MoveToSky();
      break;
  }
}

void GameManager::OnPhysicsStep() {
  if (_state != State::Normal && _state != State::Finishing) return;
  const float step = engine().time().physicsStep();
  _raceTime += step;
  taskManager->IncreaseValue(LevelTask::Type::FinishTime, step);
}

void GameManager::SetupCacheLimits() {
  _jumpAirTimeLimit = taskData->Find(LevelTask::Type::AirTime).minDisplayValue;
  _jumpDistanceLimit = taskData->Find(LevelTask::Type::JumpDistance).minDisplayValue;
  _jumpAirTimeCache = _jumpAirTimeLimit;
  _jumpDistanceCache = _jumpDistanceLimit;
}

void GameManager::AddCheckpoint() {
  taskManager->IncreaseValue(LevelTask::Type::CollectCheckpoints, 1.0f);
}

void GameManager::AddJumpStats(float distance) {
  const float step = engine().time().physicsStep();
  TaskManager& tasks = *taskManager;
  // A jump counts once it has lasted past the threshold; then its whole time is credited.
  const float c = _jumpAirTimeCache;
  if (c > 0.0f) {
    _jumpAirTimeCache = c - step;
  } else if (c < 0.0f) {
    tasks.IncreaseValue(LevelTask::Type::AirTime, _jumpAirTimeLimit - c + step);
    tasks.IncreaseValue(LevelTask::Type::JumpCount, 1.0f);
    _jumpAirTimeCache = 0.0f;
  } else {
    tasks.IncreaseValue(LevelTask::Type::AirTime, step);
  }
  const float e = _jumpDistanceCache;
  if (e > 0.0f) {
    _jumpDistanceCache = e - distance;
  } else if (e < 0.0f) {
    tasks.IncreaseValue(LevelTask::Type::JumpDistance, _jumpDistanceLimit - e + distance);
    _jumpDistanceCache = 0.0f;
  } else {
    tasks.IncreaseValue(LevelTask::Type::JumpDistance, distance);
  }
}

void GameManager::ResetJumpStats() {
  taskManager->ResetValue(LevelTask::Type::AirTime);
  taskManager->ResetValue(LevelTask::Type::JumpDistance);
  _jumpAirTimeCache = _jumpAirTimeLimit;
  _jumpDistanceCache = _jumpDistanceLimit;
}

void GameManager::FinishingGame() {
  _isFinishingY = player->transform().position().y;
  ChangeState(State::Finishing);
}

}  // namespace Kestrel::Core::Managers
