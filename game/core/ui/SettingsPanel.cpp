/*
 * Opens and closes the settings overlay, flips the ghost switch and wipes the progress. Whether
 * the panel is open or the question is up is read from the two scene objects' active flags, not
 * kept separately. A wipe therefore goes through AskToEraseProgress, which needs an open panel,
 * and then EraseProgress, which needs the question; Open and Close both withdraw it.
 */
#include "game/core/ui/SettingsPanel.h"

#include "engine/app/Settings.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/entities/GhostRider.h"

namespace Kestrel::Core::UI {

std::string SettingsPanel::CheckContent() const {
  if (!panel || !confirmation) return "SettingsPanel needs panel and confirmation";
  return {};
}

void SettingsPanel::OnStart() {
  // Whatever the content left switched on, the menu opens with the settings closed.
  Close();
  ShowGhostSetting();
}

// The default of 1 makes the ghost on until it is switched off; it also counts as on without a
// store.
bool SettingsPanel::isGhostOn() const {
  const engine::Store* store = engine().store();
  return !store || store->GetInt(Entities::GhostRider::kSettingKey, 1) != 0;
}

void SettingsPanel::ToggleGhost() {
  if (!isOpen()) return;
  if (engine::Store* store = engine().store())
    store->SetInt(Entities::GhostRider::kSettingKey, isGhostOn() ? 0 : 1);
  ShowGhostSetting();
}

void SettingsPanel::ShowGhostSetting() {
  if (ghostCaption)
    ghostCaption->text = isGhostOn() ? "Ghost of the best run: on" : "Ghost of the best run: off";
}

void SettingsPanel::Open() {
  if (confirmation) confirmation->SetActive(false);
  if (panel) panel->SetActive(true);
}

void SettingsPanel::Close() {
  if (confirmation) confirmation->SetActive(false);
  if (panel) panel->SetActive(false);
}

void SettingsPanel::AskToEraseProgress() {
  if (!isOpen()) return;
  if (confirmation) confirmation->SetActive(true);
}

void SettingsPanel::CancelErase() {
  if (confirmation) confirmation->SetActive(false);
}

void SettingsPanel::EraseProgress() {
  // erasing_ is not cleared again here, so a second press before the reload cannot repeat the
  // wipe.
  if (!isAsking() || erasing_) return;
  erasing_ = true;
  if (engine::Store* store = engine().store()) {
    // The progress goes; the player's settings (volume, window, ...) are not progress.
    std::vector<std::pair<std::string, int32_t>> settings = store->All();
    // The settings must be copied out before DeleteAll, which takes them along with the progress.
    std::erase_if(settings,
                  [](const auto& entry) { return !engine::Settings::IsSettingKey(entry.first); });
    store->DeleteAll();
    for (const auto& [key, value] : settings) store->SetInt(key, value);
    // Flushed only after the settings are back in the store.
    store->Flush();
  }
  engine().log().Info("Progress erased");
  Close();
  engine().LoadScene(reloadScene);
}

}  // namespace Kestrel::Core::UI
