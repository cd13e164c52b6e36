/*
 * Runs one attempt at a level as a small state machine driven by events from the rider and the
 * touch input. OnCreate wires the rider's events and calls Init, which fills the screens and
 * starts the routine that binds the controls. The first touch then runs StartGame, which sets the
 * clock going. From there OnPhysicsStep counts race time, OnAfterFrame updates the camera and the
 * display, and FinishGame hands the results to the finish screen and saves them. ChangeState holds
 * the camera's part of each transition.
 */
#include "game/core/managers/GameManager.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/managers/RunRecorder.h"
#include "game/sdk/AnalyticsManager.h"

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
  if (!touchManager || !uiManager || !levelManager || !cameraManager || !taskManager || !player)
    return "GameManager needs touchManager, uiManager, levelManager, cameraManager, taskManager "
           "and player";
  if (!mainData || !cameraData || !taskData)
    return "GameManager needs mainData, cameraData and taskData";
  return {};
}

void GameManager::ChangeState(State state) {
  // Entering the current state again does nothing, so a repeated event does not restart a camera
  // flight or rewrite its flags.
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
      // Follows x and y but not z, which then comes from the offsets alone.
      camera.SetTarget(&player->object(), true, true, false);
      camera.SetFixedFlags(false, false, false);
      camera._useDirectionOffset = true;
      break;
    case State::Finished:
    case State::Lost:
      // Without a target UpdateCameraPosition returns early, so the camera stops where it is.
      camera.SetTarget(nullptr, true, true, true);
      break;
    case State::Finishing:
      // Pins the height on axis 1 only; x goes on following the rider.
      camera.SetFixedPosition(glm::vec3(0.0f, _isFinishingY, 0.0f), std::vector<int32_t>{1});
      camera._useDirectionOffset = false;
      break;
    case State::Reset:
      camera.MoveToSky();
      break;
  }
}

void GameManager::OnCreate() {
  runRecorder_ = engine().GetSystem<RunRecorder>();
  Entities::Player& rider = *player;
  rider.onPickupCheckpoint.Subscribe(this, &GameManager::AddCheckpoint);
  rider.onJump.Subscribe(this, &GameManager::AddJumpStats);
  rider.onJumpFinished.Subscribe(this, &GameManager::ResetJumpStats);
  rider.onPreFinishAction.Subscribe(this, &GameManager::FinishingGame);
  UI::CheckpointScreen_v2* pointers = uiManager->checkpointScreen_v2.get();
  rider.onCheckpointDetect.Subscribe(pointers, &UI::CheckpointScreen_v2::AddTarget);
  rider.onCheckpointUndetect.Subscribe(pointers, &UI::CheckpointScreen_v2::RemoveTarget);
  rider.onFinishAction.Subscribe(this, &GameManager::FinishGame);
  // After FinishGame, which hands the finish screen its results.
  rider.onFinishAction.Subscribe(uiManager.get(), &UI::UIManager::ShowFinishScreen);
  rider.onDeathAction.Subscribe(this, &GameManager::SetResetLevel);
  Init(false);
  // The clock stops until StartGame, so the race does not run behind the start screen.
  engine().time().SetTimeScale(0.0f);
}

void GameManager::OnDestroy() {
  // The touch input may outlive this controller within the same scene teardown.
  if (touchManager) ClearTouchManagerEvents();
}

void GameManager::Init(bool isRestart) {
  LevelManager& levels = *levelManager;
  if (!isRestart) levels.Init();
  std::vector<LevelTask> tasks = levels.GetTasksCopy();
  // Done before the copy goes to the start screen and the task manager, so both get the same list.
  levels.LoadCompletedTasks(tasks);

  UI::UIManager& ui = *uiManager;
  UI::StartScreen& startScreen = *ui.startScreen;
  startScreen.SetGoals(tasks);
  startScreen.SetLevelText(levels.currentLevelIndex());
  taskManager->GetTasks(tasks);
  taskManager->Hide();
  SetupCacheLimits();

  const float moveDuration = cameraData->startSceneMoveDuration;
  ui.ShowStartScreen(moveDuration);
  if (isRestart) {
    startScreen.ShowScreen();
    ui.HideRedScreen();
  } else {
    ui.OpenShade(moveDuration);
  }
  ui.AttachCheckpointPointer(*player);
  StartRoutine(ActivateControls(isRestart));
}

engine::Routine GameManager::ActivateControls(bool isRestart) {
  // The first attempt waits for the shade and the camera's opening move; the time scale is
  // 0 then, so the wait counts real time. A restart binds the controls at once.
  if (!isRestart) co_await engine::WaitRealSeconds(cameraData->startSceneMoveDuration);
  // Leftover handlers go first; otherwise a restart would bind StartGame and the drag twice.
  ClearTouchManagerEvents();
  TouchInputManager& touch = *touchManager;
  touch.Reset();
  touch.onPointerDown.Subscribe(player.get(), &Entities::Player::ResetAngle);
  touch.onPointerDown.Subscribe(this, &GameManager::StartGame);
  touch.onDragFloat.Subscribe(player.get(), &Entities::Player::ChangeAngle);
}

void GameManager::StartGame() {
  engine().time().SetTimeScale(1.0f);
  // Later touches of this attempt only reset the board's drag reference.
  touchManager->onPointerDown.Unsubscribe(this, &GameManager::StartGame);
  taskManager->Show();
  uiManager->startScreen->HideScreen();
  ChangeState(State::Normal);
  if (runRecorder_) runRecorder_->BeginRace(engine().time().physicsStep());
  LevelManager& levels = *levelManager;
  const engine::Store* store = engine().store();
  // Shown on the first level only, and not again once UpdateSteerHint has stored the key. Without
  // a store there is no hint.
  uiManager->ShowSteerHint(levels.currentLevelIndex() == 0 && store &&
                           !store->HasKey(kSteerHintKey));
  // Level numbers are reported from 1, so index 0 goes out as level 1; a level already completed
  // sends nothing.
  if (!levels.isCurrentLevelCompleted())
    Tarnwick::Analytics::Managers::AnalyticsManager::LevelStart(
        engine(), levels.currentLevelIndex() + 1, levels.currentAttempt());
}

void GameManager::OnAfterFrame() {
  UI::UIManager& ui = *uiManager;
  if (Entities::Player* rider = player.get()) {
    // A camera rig error ends this frame's work here: the handler's exception is logged.
    CameraManager& camera = *cameraManager;
    // The angle goes in first because UpdateCameraPosition reads it for the swinging offset.
    camera.SetDirectionAngle(rider->angle());
    camera.UpdateCameraPosition();
    ui.ShowSpeed(_isDead ? 0.0f : rider->speed());
    if (UI::CheckpointScreen_v2* pointers = ui.checkpointScreen_v2.get())
      pointers->ShowPointers(rider->transform().position());
  } else {
    ui.ShowSpeed(0.0f);
  }
  UpdatePause();
  UpdateSteerHint();
  // A finish screen up while the start screen shows cannot be played out: load again.
  if (ui.IsScreenError()) ReloadLevel();
}

void GameManager::UpdateSteerHint() {
  UI::UIManager& ui = *uiManager;
  if (!ui.steerHintShown()) return;
  const Entities::Player* rider = player.get();
  const bool steered = rider && std::fabs(rider->angle()) >= kSteerHintAngle;
  // Keeps the hint while the race is on and the board has not turned far enough.
  if (!steered && _state == State::Normal) return;
  // Gone once the board turns; a race that ends first keeps it for the next one.
  ui.ShowSteerHint(false);
  if (steered)
    if (engine::Store* store = engine().store()) store->SetInt(kSteerHintKey, 1);
}

void GameManager::FinishGame() {
  if (_state == State::Lost) cameraManager->_fixedValues = player->transform().position();
  ChangeState(State::Finished);
  // A death reset scheduled before the finish must not happen.
  CancelCall("ResetLevel");
  CancelCall("ReloadLevel");
  UI::UIManager& ui = *uiManager;
  ui.HideRedScreen();
  ClearTouchManagerEvents();

  // The next touch speeds up the finish screen's tally once, then unbinds itself.
  UI::FinishScreen& finishScreen = *ui.finishScreen;
  TouchInputManager& touch = *touchManager;
  touch.onPointerDown.Subscribe(&finishScreen, &UI::FinishScreen::SpeedUpAnimation);
  // Comes second because it clears the whole event, this handler and SpeedUpAnimation included.
  touch.onPointerDown.Subscribe(this, &GameManager::ClearTouchManagerEvents);

  finishScreen.levelManager = levelManager.get();
  finishScreen.touchInputManager = touchManager.get();
  finishScreen.SetGoals(taskManager->RetreiveTasks());
  finishScreen.SetLevelText();
  finishScreen.SetLevelTime(_raceTime);
  taskManager->Hide();

  LevelManager& levels = *levelManager;
  // The best run is kept before the best time, which it is compared with.
  const std::optional<int32_t> previousBest = levels.BestTime();
  // previousBest was read before SaveBestTime below can replace it; read later, the new time could
  // be compared with itself.
  finishScreen.SetBestTime(_raceTime, previousBest);
  if (RunRecorder* recorder = runRecorder_) {
    recorder->EndRace();
    const std::optional<int32_t> time = LevelManager::Hundredths(_raceTime);
    // A first finish or a strictly lower time is kept: against a best of 4200, 4150 is saved and
    // 4200 is not.
    if (time && (!previousBest || *time < *previousBest))
      recorder->SaveBestRun(levels.currentLevelIndex(), *time);
  }
  if (!levels.isCurrentLevelCompleted())
    Tarnwick::Analytics::Managers::AnalyticsManager::LevelComplete(
        engine(), levels.currentLevelIndex() + 1, levels.currentAttempt());
  // Marked after the report above, which is sent only while the level still counts as not
  // completed.
  levels.SetLevelCompleted();
  levels.SaveBestTime(_raceTime);
  levels.SaveCompletedTasks(taskManager->RetreiveTasks());
}

// Empties both events for every subscriber, not just this object's handlers.
void GameManager::ClearTouchManagerEvents() {
  touchManager->onDragFloat.Clear();
  touchManager->onPointerDown.Clear();
}

void GameManager::OnPhysicsStep() {
  // Time runs on through Finishing, so the total covers the stretch up to FinishGame.
  if (_state != State::Normal && _state != State::Finishing) return;
  // Where the rider starts this step, before the physics moves it: the ghost's path.
  if (runRecorder_ && player)
    runRecorder_->AddPathSample({player->transform().position(), player->angle()});
  const float step = engine().time().physicsStep();
  // Both totals grow by the same fixed step: at 0.02 seconds, 50 steps add one second.
  _raceTime += step;
  taskManager->IncreaseValue(LevelTask::Type::FinishTime, step);
}

// The limits stay for the attempt, while the caches count down from them during a jump.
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
  // With a limit of 0.5 and a step of 0.2, the cache goes 0.3, 0.1, -0.1. The fourth call credits
  // 0.5 + 0.1 + 0.2 = 0.8, the time of all four steps, and sets 0, so later calls add one step
  // each.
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
  // The same countdown in distance: a limit of 5 and 2 per call reach -1 after three calls, and
  // the fourth credits 5 + 1 + 2 = 8. No jump is counted here.
  if (e > 0.0f) {
    _jumpDistanceCache = e - distance;
  } else if (e < 0.0f) {
    tasks.IncreaseValue(LevelTask::Type::JumpDistance, _jumpDistanceLimit - e + distance);
    _jumpDistanceCache = 0.0f;
  } else {
    tasks.IncreaseValue(LevelTask::Type::JumpDistance, distance);
  }
}

// Clears the way for the next jump: both thresholds are armed again, and JumpCount is left alone.
void GameManager::ResetJumpStats() {
  taskManager->ResetValue(LevelTask::Type::AirTime);
  taskManager->ResetValue(LevelTask::Type::JumpDistance);
  _jumpAirTimeCache = _jumpAirTimeLimit;
  _jumpDistanceCache = _jumpDistanceLimit;
}

void GameManager::FinishingGame() {
  // Stored first, since ChangeState reads it to pin the camera.
  _isFinishingY = player->transform().position().y;
  ChangeState(State::Finishing);
}

}  // namespace Kestrel::Core::Managers
