// The game controller's ways out of an attempt: the rebuild in place after a death, the
// reload of the game scene, the next level, the menu, and wiping the stored progress.

#include <cstdint>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/Checkpoint.h"
#include "game/core/entities/DestroyableObject.h"
#include "game/core/entities/FinishObject.h"
#include "game/core/entities/PlayerEvents.h"
#include "game/core/managers/GameManager.h"
#include "game/core/managers/RunRecorder.h"
#include "game/sdk/AnalyticsManager.h"

namespace Kestrel::Core::Managers {

namespace {

using Tarnwick::Analytics::Managers::AnalyticsManager;

constexpr std::string_view kMenuScene = "Menu";

// Resets every component of type T on `root` and below, depth first, skipping inactive
// objects.
template <typename T>
void ResetAll(const engine::SceneObject& root) {
  for (T* component : root.GetComponentsInChildren<T>(false)) component->Reset();
}

}  // namespace

bool GameManager::HandleDeath() {
  _isDead = true;
  if (runRecorder_) runRecorder_->EndRace();
  ChangeState(State::Lost);
  ClearTouchManagerEvents();
  uiManager->ShowRedScreen();
  if (_isLoading) return false;
  _isLoading = true;
  return true;
}

void GameManager::SetResetLevel() {
  if (!HandleDeath()) return;
  LevelManager& levels = *levelManager;
  // Sent for every handled death, also on a level completed before.
  AnalyticsManager::LevelFail(engine(), levels.currentLevelIndex() + 1, levels.currentAttempt());
  CallLater("ResetLevel", mainData->levelResetTime - cameraData->startSceneMoveDuration);
}

void GameManager::SetReloadLevel() {
  if (!HandleDeath()) return;
  LevelManager& levels = *levelManager;
  if (!levels.isCurrentLevelCompleted())
    AnalyticsManager::LevelFail(engine(), levels.currentLevelIndex() + 1, levels.currentAttempt());
  CallLater("ReloadLevel", mainData->levelResetTime - cameraData->startSceneMoveDuration);
}

void GameManager::ResetLevel() {
  levelManager->SetLevelFailed();
  StartRoutine(Reset(cameraData->startSceneMoveDuration));
}

engine::Routine GameManager::Reset(float delay) {
  if (UI::CheckpointScreen_v2* pointers = uiManager->checkpointScreen_v2.get()) pointers->Reset();
  co_await engine::WaitRealSeconds(delay);
  RebuildAttempt();
  co_await engine::EndOfFrame();
  _isLoading = false;
  _raceTime = 0.0f;
  engine().time().SetTimeScale(0.0f);
}

void GameManager::RebuildAttempt() {
  if (Entities::Level* level = levelManager->currentLevel()) ResetCurrentLevel(level->object());
  // A finish stopped the rider's event relay and faded the board's sound out: the new
  // attempt has both again.
  for (engine::SceneObject* root : scene().roots())
    for (Entities::PlayerEvents* relay :
         root->GetComponentsInChildren<Entities::PlayerEvents>(false))
      relay->NewAttempt();
  player->object().Send("UnmuteSoundSmooth");
  Init(true);
  ChangeState(State::Start);
}

void GameManager::ResetCurrentLevel(engine::SceneObject& level) {
  level.Send("Reset");
  ResetAll<Entities::Checkpoint>(level);
  ResetAll<Entities::FinishObject>(level);
  ResetAll<Entities::DestroyableObject>(level);
  player->Reset();
}

void GameManager::ReloadLevel() {
  // The screen check asks every frame while the screens disagree: one reload is enough.
  if (isReloading_) return;
  isReloading_ = true;
  levelManager->SetLevelFailed();
  const float d = cameraData->startSceneMoveDuration;
  uiManager->CloseShade(d);
  StartRoutine(Restart(d));
}

engine::Routine GameManager::Restart(float delay) {
  if (UI::FinishScreen* screen = uiManager->finishScreen.get()) screen->FadeOut();
  co_await engine::WaitRealSeconds(delay);
  engine().LoadScene(scene().buildIndex());
}

void GameManager::NextLevel() {
  // A second tap while the scene changes would skip a level.
  if (isReloading_) return;
  isReloading_ = true;
  if (engine::Store* store = engine().store()) {
    const int32_t counter = store->GetInt(Data::GameCostants::currentLevel, 0);
    // A counter at the largest number it holds goes on from the next level's place in the
    // pack rather than past its end.
    const int32_t next = counter < std::numeric_limits<int32_t>::max()
                             ? counter + 1
                             : (levelManager ? levelManager->currentLevelIndex() + 1 : 0);
    store->SetInt(Data::GameCostants::currentLevel, next);
  }
  const float d = cameraData->startSceneMoveDuration;
  uiManager->CloseShade(d);
  StartRoutine(Restart(d));
}

void GameManager::ReturnToMenu() {
  if (isReloading_) return;
  isReloading_ = true;
  const float d = cameraData->startSceneMoveDuration;
  uiManager->CloseShade(d);
  StartRoutine(GoToMenu(d));
}

engine::Routine GameManager::GoToMenu(float delay) {
  if (UI::FinishScreen* screen = uiManager->finishScreen.get()) screen->FadeOut();
  co_await engine::WaitRealSeconds(delay);
  engine().LoadScene(kMenuScene);
}

void GameManager::ResetData() {
  // The running scene keeps what it loaded; the next load starts from the first level.
  if (engine::Store* store = engine().store()) store->DeleteAll();
}

}  // namespace Kestrel::Core::Managers
