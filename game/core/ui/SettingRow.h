#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/RichTextLabel.h"

namespace Kestrel::Core::UI {

// One row of the settings panel: shows one of the player's settings (engine::Settings) and
// steps it with its row's buttons. `setting` names it: "MasterVolume", "MusicVolume",
// "EffectsVolume" (steps of 10 %), "Mute", "Fullscreen" (either button toggles),
// "Sensitivity" (a multiplier, steps of 0.25 from 0.25 to 3) or "RenderScale" (Auto, then
// 100 % down to 50 %). Any other name is an on/off switch of the game's own, kept in the
// store as 0 or 1 under "settings." and the name in lower case ("Ghost": settings.ghost),
// off until switched on: a new switch is only a new row in the content.
class SettingRow : public engine::Component {
  FALLLINE_COMPONENT(SettingRow)

 public:
  std::string setting;
  engine::Ref<engine::RichTextLabel> value;  // shows the setting's value

  void Increase();
  void Decrease();

  // The value as the row shows it ("80%", "On", "1.25x", "Auto").
  std::string ValueText() const;

  void OnEnable() override { Show(); }
  // Keys (M, F11) change settings while the panel is open.
  void OnFrame() override { Show(); }
  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<SettingRow>& t) {
    t.Field("setting", &SettingRow::setting)
        .Field("value", &SettingRow::value)
        .Operation("Increase", &SettingRow::Increase)
        .Operation("Decrease", &SettingRow::Decrease);
  }

 private:
  void Step(int direction);
  bool IsEngineSetting() const;
  std::string StoreKey() const;
  void Show();
  float Current() const;

  float shown_ = -1.0f;  // the value on the label; the text is made only when it changes
};

}  // namespace Kestrel::Core::UI
