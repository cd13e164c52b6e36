#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RichTextLabel.h"

namespace Kestrel::Core::UI {

// The menu's settings: an overlay with one row per setting, opened from the menu's gear
// button. Rows are plain content under the overlay's card, so a new setting is a new row
// with its own button or slider; this component only opens and closes the overlay and
// guards the one destructive row, wiping the progress, behind a confirmation whose safe
// answer (keep the progress) is the default: closing the question any other way than
// with its erase button keeps everything.
class SettingsPanel : public engine::Component {
  FALLLINE_COMPONENT(SettingsPanel)

 public:
  engine::Ref<engine::SceneObject> panel;         // the overlay; off while closed
  engine::Ref<engine::SceneObject> confirmation;  // "Erase all progress?"; off until asked
  std::string reloadScene = "Menu";               // loaded after the wipe, to show it
  engine::Ref<engine::RichTextLabel> ghostCaption;  // optional: the ghost row's caption

  void Open();
  void Close();  // also answers an open question with "keep"
  void AskToEraseProgress();
  void CancelErase();
  // Deletes every stored key but the settings' and reloads the menu; does nothing unless
  // the question is up.
  void EraseProgress();
  // The ghost of a level's best run rides beside the player, or not (the store's
  // GhostRider::kSettingKey); the row's caption says which.
  void ToggleGhost();
  bool isGhostOn() const;

  bool isOpen() const { return panel && panel->activeSelf(); }
  bool isAsking() const { return confirmation && confirmation->activeSelf(); }

  void OnStart() override;
  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<SettingsPanel>& t) {
    t.Field("panel", &SettingsPanel::panel)
        .Field("confirmation", &SettingsPanel::confirmation)
        .Field("reloadScene", &SettingsPanel::reloadScene)
        .Field("ghostCaption", &SettingsPanel::ghostCaption)
        .Operation("Open", &SettingsPanel::Open)
        .Operation("Close", &SettingsPanel::Close)
        .Operation("AskToEraseProgress", &SettingsPanel::AskToEraseProgress)
        .Operation("CancelErase", &SettingsPanel::CancelErase)
        .Operation("EraseProgress", &SettingsPanel::EraseProgress)
        .Operation("ToggleGhost", &SettingsPanel::ToggleGhost);
  }

 private:
  void ShowGhostSetting();

  bool erasing_ = false;  // the wipe is done and the reload is on its way
};

}  // namespace Kestrel::Core::UI
