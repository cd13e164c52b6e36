// The game controller's pause menu and retry: holding the race, by a button or when the
// window loses its focus, and starting the level over in place without a scene load.

#include "engine/core/Engine.h"
#include "game/core/managers/GameManager.h"

namespace Kestrel::Core::Managers {

namespace {

constexpr float kRetrySlide = 0.25f;  // real seconds of each half of the retry's shade

}  // namespace

bool GameManager::CanPause() const {
  const bool racing = _state == State::Normal || _state == State::Finishing;
  return racing && !_isDead && !_isLoading && !isReloading_;
}

void GameManager::Pause() {
  if (isPaused_ || !CanPause()) return;
  isPaused_ = true;
  engine().time().SetTimeScale(0.0f);
  // A finger held through the pause must not steer from where it was when play resumes.
  touchManager->Reset();
  uiManager->ShowPauseMenu(true);
}

void GameManager::Resume() {
  if (!isPaused_) return;
  isPaused_ = false;
  uiManager->ShowPauseMenu(false);
  if (CanPause()) engine().time().SetTimeScale(1.0f);
}

void GameManager::RetryLevel() {
  if (_isLoading || isReloading_) return;
  const bool finished = _state == State::Finished;
  // Before the first touch there is nothing to retry.
  if (!finished && !CanPause()) return;
  _isLoading = true;
  // An abandoned race is a failed attempt; a finished one has been counted already.
  if (!finished) levelManager->SetLevelFailed();
  CancelCall("ResetLevel");
  CancelCall("ReloadLevel");
  ClearTouchManagerEvents();
  StartRoutine(Retry(kRetrySlide));
}

engine::Routine GameManager::Retry(float slide) {
  UI::UIManager& ui = *uiManager;
  ui.CloseShade(slide);
  co_await engine::WaitRealSeconds(slide);
  isPaused_ = false;
  ui.ShowPauseMenu(false);
  ui.HideFinishScreen();
  if (UI::CheckpointScreen_v2* pointers = ui.checkpointScreen_v2.get()) pointers->Reset();
  RebuildAttempt();
  ui.OpenShade(slide);
  co_await engine::EndOfFrame();
  _isLoading = false;
  _raceTime = 0.0f;
  engine().time().SetTimeScale(0.0f);
}

void GameManager::UpdatePause() {
  const bool focus = engine().hasFocus();
  if (hadFocus_ && !focus) Pause();
  hadFocus_ = focus;
  uiManager->ShowPauseButton(CanPause() && !isPaused_);
}

}  // namespace Kestrel::Core::Managers
