/*
 * Turns screen objects on and off, slides the shade and formats the speed read-out. Visibility of
 * the read-out hangs on two facts: finishScheduled_ and the gameStart bool of the start screen's
 * animator. ShowFinishScreen sets the flag and ShowStartScreen clears it, and both hide the
 * read-out; ShowSpeed brings it back once the flag is clear and the race has started. References
 * are tested before use, so a missing screen is skipped.
 */
#include "game/core/ui/UIManager.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <iterator>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/data/GameCostants.h"
#include "game/core/managers/RunWatcher.h"
#include "game/core/ui/ShadeSlide.h"

namespace Kestrel::Core::UI {

namespace {

constexpr float kFinishScreenDelay = 0.5f;  // seconds of game time after the finish

}  // namespace

// Empty means no complaint. The references marked optional are not tested here.
std::string UIManager::CheckContent() const {
  if (!startScreen || !finishScreen || !checkpointScreen_v2)
    return "UIManager needs startScreen, finishScreen and checkpointScreen_v2";
  if (!speedText || !shade || !redScreenOfDeath)
    return "UIManager needs speedText, shade and redScreenOfDeath";
  return {};
}

void UIManager::OnStart() {
  // A best run played back says so, and that a tap ends it.
  if (watchBanner) {
    const auto* watcher = engine().GetSystem<Managers::RunWatcher>();
    // Set either way, so a banner active in the content goes off when there is no RunWatcher.
    watchBanner->SetActive(watcher && watcher->isWatching());
  }
}

void UIManager::ShowSpeed(float value) {
  if (!speedText) return;
  // Rewritten in place every frame: the label keeps its capacity, and the format is parsed
  // once, when the program is built.
  std::string& text = speedText->text;
  text.clear();
  // One decimal: 12.34 reads "12.3".
  fmt::format_to(std::back_inserter(text), FMT_COMPILE("{:.1f}"), value);
  // Switched off while a screen is scheduled; it comes back once the race runs.
  if (!finishScheduled_ && !speedText->object().activeSelf() && RaceStarted()) SetSpeedShown(true);
}

// False as well when the start screen or its animator is missing, and ShowSpeed then leaves a
// hidden read-out off.
bool UIManager::RaceStarted() const {
  const engine::Animator* animator = startScreen ? startScreen->animator.get() : nullptr;
  return animator && animator->GetBool(Data::GameCostants::gameStart);
}

void UIManager::OpenShade(float duration) {
  SlideShade(0.0f, -kShadeOffset, duration);
}

// Ends at 0, where OpenShade begins, and starts on the opposite side from where OpenShade ends, so
// a close followed by an open carries the shade across in one direction.
void UIManager::CloseShade(float duration) {
  SlideShade(kShadeOffset, 0.0f, duration);
}

void UIManager::SlideShade(float fromX, float toX, float duration) {
  // The UI:: qualifier reaches the free function; a bare SlideShade would find this member.
  if (shade)
    UI::SlideShade(engine().RequireSystem<engine::TweenSystem>(), *shade, fromX, toX, duration);
}

void UIManager::ShowFinishScreen() {
  CallLater("ActivateFinishScreen", kFinishScreenDelay);
  // Keeps ShowSpeed from switching the read-out back on during the delay, while gameStart may
  // still be true.
  finishScheduled_ = true;
  SetSpeedShown(false);
}

void UIManager::ActivateFinishScreen() {
  if (finishScreen) finishScreen->object().SetActive(true);
}

void UIManager::HideFinishScreen() {
  // Comes first, so a retry within the half second does not get the finish screen popping up
  // afterwards. The name must match the one given to CallLater.
  CancelCall("ActivateFinishScreen");
  if (!finishScreen) return;
  finishScreen->FadeOut();
  finishScreen->object().SetActive(false);
}

void UIManager::ShowPauseButton(bool shown) {
  if (pauseButton && pauseButton->activeSelf() != shown) pauseButton->SetActive(shown);
}

void UIManager::ShowPauseMenu(bool shown) {
  if (pauseMenu) pauseMenu->SetActive(shown);
}

void UIManager::ShowSteerHint(bool shown) {
  if (steerHint && steerHint->activeSelf() != shown) steerHint->SetActive(shown);
}

void UIManager::ShowRedScreen() {
  if (redScreenOfDeath) redScreenOfDeath->SetActive(true);
}

void UIManager::HideRedScreen() {
  if (redScreenOfDeath) redScreenOfDeath->SetActive(false);
}

void UIManager::ShowStartScreen(float showDelay) {
  StartRoutine(ActivateStartScreen(showDelay));
  // Cleared at once, not after the delay; from here RaceStarted alone holds the read-out back.
  finishScheduled_ = false;
  SetSpeedShown(false);
}

engine::Routine UIManager::ActivateStartScreen(float showDelay) {
  // Real seconds, so the wait ends even while game time stands still.
  co_await engine::WaitRealSeconds(showDelay);
  if (startScreen) startScreen->object().SetActive(true);
}

void UIManager::AttachCheckpointPointer(Entities::Player& player) {
  if (!checkpointScreen_v2) return;
  engine::SceneObject& ring = checkpointScreen_v2->object();
  ring.SetParent(&player.object(), false);
  // The pose is set after the change of parent because it is relative to the player: centred on
  // its origin and tipped a quarter turn about x.
  engine::Transform& placed = ring.transform();
  placed.SetLocalPosition({0.0f, 0.0f, 0.0f});
  placed.SetLocalEulerAngles({-90.0f, 0.0f, 0.0f});
  placed.SetLocalScale({1.0f, 1.0f, 1.0f});
}

bool UIManager::IsScreenError() const {
  if (!startScreen || !finishScreen) return false;
  return !RaceStarted() && finishScreen->object().activeSelf();
}

void UIManager::SetSpeedShown(bool shown) {
  if (speedText) speedText->object().SetActive(shown);
}

}  // namespace Kestrel::Core::UI
