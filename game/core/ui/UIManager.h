#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/entities/Player.h"
#include "game/core/ui/CheckpointScreen_v2.h"
#include "game/core/ui/FinishScreen.h"
#include "game/core/ui/ShadeSlide.h"
#include "game/core/ui/StartScreen.h"

namespace Kestrel::Core::UI {

// Switches the in-game screens for the game controller: the start and finish screens with
// their delays, the full-screen shade of transitions, the red overlay after a death, the
// speed read-out and the checkpoint pointer ring that rides along with the rider.
class UIManager : public engine::Component {
  FALLLINE_COMPONENT(UIManager)

 public:
  // Where the shade rests out of view, in canvas units to the left of the screen.
  static constexpr float kShadeOffset = UI::kShadeOffset;

  // Content.
  engine::Ref<StartScreen> startScreen;
  engine::Ref<FinishScreen> finishScreen;
  engine::Ref<CheckpointScreen_v2> checkpointScreen_v2;
  engine::Ref<engine::RichTextLabel> speedText;
  engine::Ref<engine::RectTransform> shade;
  engine::Ref<engine::SceneObject> redScreenOfDeath;
  engine::Ref<engine::SceneObject> pauseButton;  // optional; shown while a pause is possible
  engine::Ref<engine::SceneObject> pauseMenu;    // optional; resume, retry, home
  engine::Ref<engine::SceneObject> steerHint;    // optional; "drag to steer"
  engine::Ref<engine::SceneObject> watchBanner;  // optional; shown while a best run plays back

  // Also brings the read-out back once the race runs after a screen switched it off.
  void ShowSpeed(float value);
  // Both slide on real time: the game is paused while the start screen is up.
  void OpenShade(float duration);
  void CloseShade(float duration);
  // Switches the finish screen on after 0.5 s of game time.
  void ShowFinishScreen();
  void ActivateFinishScreen();
  void ShowRedScreen();
  void HideRedScreen();
  // Switches the start screen on after `showDelay` seconds of real time.
  void ShowStartScreen(float showDelay);
  void AttachCheckpointPointer(Entities::Player& player);
  // A finish screen up while the start screen shows: the level must be reloaded.
  bool IsScreenError() const;

  void ShowPauseButton(bool shown);
  void ShowPauseMenu(bool shown);
  void ShowSteerHint(bool shown);
  bool steerHintShown() const { return steerHint && steerHint->activeSelf(); }
  // Switches the finish screen off at once, for a retry in place.
  void HideFinishScreen();

  std::string CheckContent() const override;
  void OnStart() override;

  static void Describe(engine::TypeBuilder<UIManager>& t) {
    t.Field("startScreen", &UIManager::startScreen)
        .Field("finishScreen", &UIManager::finishScreen)
        .Field("checkpointScreen_v2", &UIManager::checkpointScreen_v2)
        .Field("speedText", &UIManager::speedText)
        .Field("shade", &UIManager::shade)
        .Field("redScreenOfDeath", &UIManager::redScreenOfDeath)
        .Field("pauseButton", &UIManager::pauseButton)
        .Field("pauseMenu", &UIManager::pauseMenu)
        .Field("steerHint", &UIManager::steerHint)
        .Field("watchBanner", &UIManager::watchBanner)
        .Operation("ShowSpeed", &UIManager::ShowSpeed)
        .Operation("OpenShade", &UIManager::OpenShade)
        .Operation("CloseShade", &UIManager::CloseShade)
        .Operation("ShowFinishScreen", &UIManager::ShowFinishScreen)
        .Operation("ActivateFinishScreen", &UIManager::ActivateFinishScreen)
        .Operation("ShowRedScreen", &UIManager::ShowRedScreen)
        .Operation("HideRedScreen", &UIManager::HideRedScreen)
        .Operation("ShowStartScreen", &UIManager::ShowStartScreen);
  }

 private:
  engine::Routine ActivateStartScreen(float showDelay);
  void SlideShade(float fromX, float toX, float duration);
  void SetSpeedShown(bool shown);
  bool RaceStarted() const;  // the start screen's "Game Start"

  bool finishScheduled_ = false;  // the finish screen is on its way; the read-out stays off
  std::string speedBuffer_;       // the read-out's text, built without allocating per frame
};

}  // namespace Kestrel::Core::UI
