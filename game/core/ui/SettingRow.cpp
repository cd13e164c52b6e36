/*
 * Reads, steps and prints one setting, picked by comparing the row's name with a fixed list. A
 * button press goes through Step, which writes to engine::Settings or, for a name outside the
 * list, to the store, and then calls Show. Show reads the value back through Current and rewrites
 * the label only when it has changed, so calling it every frame also picks up changes made
 * elsewhere.
 */
#include "game/core/ui/SettingRow.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "engine/app/Settings.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"

namespace Kestrel::Core::UI {

namespace {

// A name listed here also needs its branch in Step and in Current; without them its buttons do
// nothing and it reads as 0.
constexpr std::array<std::string_view, 7> kSettings = {
    "MasterVolume", "MusicVolume", "EffectsVolume", "Mute",
    "Fullscreen",   "Sensitivity", "RenderScale"};
// From lowest to highest; 0 (Auto) is above them all.
constexpr std::array<float, 4> kRenderScales = {0.5f, 0.7f, 0.85f, 1.0f};
constexpr float kVolumeStep = 0.1f;
constexpr float kSensitivityStep = 0.25f;

// A stored 0.73 stepped up is round(7.3 + 1) = 8, so 0.8; stepped down it is round(6.3) = 6, so
// 0.6.
float StepVolume(float volume, int direction) {
  // On the 10 % grid, whatever the stored value was.
  return std::clamp(std::round(volume / kVolumeStep + static_cast<float>(direction)) * kVolumeStep,
                    0.0f, 1.0f);
}

// From 1.0 (index 3) a step up reaches index 4, returned as 0 for Auto; a step down from Auto
// gives 1.0 again.
float StepRenderScale(float scale, int direction) {
  // Auto counts as one step above 100 %.
  int at = static_cast<int>(kRenderScales.size());
  if (scale > 0.0f) {
    at = 0;
    // The list ascends, so the last match wins: 0.8 counts as 0.7 and steps to 0.85 or 0.5. A
    // scale below the lowest stays at index 0, and the small tolerance keeps a value a hair under
    // a step on that step.
    for (size_t i = 0; i < kRenderScales.size(); ++i)
      if (scale >= kRenderScales[i] - 0.001f) at = static_cast<int>(i);
  }
  at = std::clamp(at + direction, 0, static_cast<int>(kRenderScales.size()));
  return at == static_cast<int>(kRenderScales.size()) ? 0.0f
                                                      : kRenderScales[static_cast<size_t>(at)];
}

}  // namespace

bool SettingRow::IsEngineSetting() const {
  return std::find(kSettings.begin(), kSettings.end(), setting) != kSettings.end();
}

std::string SettingRow::StoreKey() const {
  std::string key = "settings.";
  // std::tolower is undefined for negative values, hence the cast to unsigned char first.
  for (const char c : setting)
    key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::string SettingRow::CheckContent() const {
  if (setting.empty()) return "SettingRow needs setting";
  return value ? "" : "SettingRow needs value";
}

void SettingRow::Increase() {
  Step(1);
}
void SettingRow::Decrease() {
  Step(-1);
}

void SettingRow::Step(int direction) {
  // A switch has two states, so the direction is ignored and both buttons flip it.
  if (!IsEngineSetting()) {  // a switch of the game's own, kept in the store
    if (engine::Store* store = engine().store())
      store->SetInt(StoreKey(), Current() > 0.0f ? 0 : 1);
    Show();
    return;
  }
  engine::Settings* settings = engine::Settings::Of(engine());
  if (!settings) return;
  if (setting == "MasterVolume") {
    settings->SetMasterVolume(StepVolume(settings->masterVolume(), direction));
  } else if (setting == "MusicVolume") {
    settings->SetMusicVolume(StepVolume(settings->musicVolume(), direction));
  } else if (setting == "EffectsVolume") {
    settings->SetEffectsVolume(StepVolume(settings->effectsVolume(), direction));
  } else if (setting == "Mute") {
    settings->SetMuted(!settings->muted());
  } else if (setting == "Fullscreen") {
    settings->SetFullscreen(!settings->fullscreen());
  } else if (setting == "Sensitivity") {
    // Snaps to the grid of quarters: 1.1 stepped up is round(4.4 + 1) = 5, so 1.25.
    settings->SetSensitivity(
        std::round(settings->sensitivity() / kSensitivityStep + static_cast<float>(direction)) *
        kSensitivityStep);
  } else if (setting == "RenderScale") {
    settings->SetRenderScale(StepRenderScale(settings->renderScale(), direction));
  }
  Show();
}

float SettingRow::Current() const {
  if (!IsEngineSetting()) {
    const engine::Store* store = engine().store();
    return store && store->GetInt(StoreKey()) != 0 ? 1.0f : 0.0f;
  }
  const engine::Settings* settings = engine::Settings::Of(engine());
  if (!settings) return 0.0f;
  if (setting == "MasterVolume") return settings->masterVolume();
  if (setting == "MusicVolume") return settings->musicVolume();
  if (setting == "EffectsVolume") return settings->effectsVolume();
  if (setting == "Mute") return settings->muted() ? 1.0f : 0.0f;
  if (setting == "Fullscreen") return settings->fullscreen() ? 1.0f : 0.0f;
  if (setting == "Sensitivity") return settings->sensitivity();
  if (setting == "RenderScale") return settings->renderScale();
  return 0.0f;
}

std::string SettingRow::ValueText() const {
  const float current = Current();
  if (!IsEngineSetting() || setting == "Mute" || setting == "Fullscreen")
    return current > 0.0f ? "On" : "Off";
  // Without the settings Current returns 0, which would otherwise pass for a real value.
  if (!engine::Settings::Of(engine())) return "-";
  if (setting == "Sensitivity") return fmt::format("{:.2f}x", current);
  // Has to come before the percentage, which would show Auto as 0%.
  if (setting == "RenderScale" && current <= 0.0f) return "Auto";
  return fmt::format("{}%", std::lround(current * 100.0f));
}

void SettingRow::Show() {
  const float current = Current();
  // shown_ starts at -1, which no switch returns, so a switch's first call fills the label. While
  // the label is missing shown_ stays as it is, and the text is still written once there is one.
  if (current == shown_ || !value) return;
  shown_ = current;
  value->SetText(ValueText());
}

}  // namespace Kestrel::Core::UI
