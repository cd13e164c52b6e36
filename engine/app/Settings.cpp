/*
 * Holds the player's sound, control and display settings, keeps them in the engine's store as
 * whole numbers and passes them on to the audio, render and platform layers. Each setter brings
 * its value into range, stores it, then applies it where there is something to apply. Construction
 * and Reload only read, so Apply must be called for loaded values to take effect. The store,
 * platform and systems may each be absent, in which case that step is skipped.
 */
#include "engine/app/Settings.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/Store.h"

namespace engine {

namespace {

// Rounds to the nearest percent, so 0.678 is stored as 68 and comes back as 0.68 after a Reload.
// Callers pass values already made finite and in range.
int32_t Percent(float value) {
  return static_cast<int32_t>(std::lround(value * 100.0f));
}

float FromPercent(const Store* store, std::string_view key, float fallback) {
  if (!store || !store->HasKey(key)) return fallback;
  return static_cast<float>(store->GetInt(key)) / 100.0f;
}

// The finite test comes first because std::clamp lets a NaN through. Stored values pass here too,
// so a stored 150 loads as 1.0.
float Volume(float volume) {
  return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float Sensitivity(float multiplier) {
  return std::isfinite(multiplier)
             ? std::clamp(multiplier, Settings::kMinSensitivity, Settings::kMaxSensitivity)
             : 1.0f;
}

// Zero is kept apart from the range: it is the value used when nothing is stored, and clamping
// would raise it to kMinRenderScale.
float RenderScale(float scale) {
  if (!std::isfinite(scale) || scale <= 0.0f) return 0.0f;
  return std::clamp(scale, Settings::kMinRenderScale, 1.0f);
}

}  // namespace

// The store should be in place before this runs; otherwise the defaults hold until the next
// Reload.
Settings::Settings(Engine& engine, Platform* platform) : engine_(engine), platform_(platform) {
  Reload();
}

void Settings::Reload() {
  const Store* store = engine_.store();
  masterVolume_ = Volume(FromPercent(store, kMasterVolume, 1.0f));
  musicVolume_ = Volume(FromPercent(store, kMusicVolume, 1.0f));
  effectsVolume_ = Volume(FromPercent(store, kEffectsVolume, 1.0f));
  sensitivity_ = Sensitivity(FromPercent(store, kSensitivity, 1.0f));
  renderScale_ = RenderScale(FromPercent(store, kRenderScale, 0.0f));
  muted_ = store && store->GetInt(kMuted) != 0;
  fullscreen_ = store && store->GetInt(kFullscreen) != 0;
}

Settings* Settings::Of(const Engine& engine) {
  return engine.GetSystem<Settings>();
}

// Without a store the setting still changes, but only for as long as this object lives.
void Settings::Write(std::string_view key, int32_t value) {
  if (Store* store = engine_.store()) store->SetInt(key, value);
}

void Settings::SetMasterVolume(float volume) {
  masterVolume_ = Volume(volume);
  Write(kMasterVolume, Percent(masterVolume_));
  ApplyVolumes();
}

void Settings::SetMusicVolume(float volume) {
  musicVolume_ = Volume(volume);
  Write(kMusicVolume, Percent(musicVolume_));
  ApplyVolumes();
}

void Settings::SetEffectsVolume(float volume) {
  effectsVolume_ = Volume(volume);
  Write(kEffectsVolume, Percent(effectsVolume_));
  ApplyVolumes();
}

void Settings::SetMuted(bool muted) {
  muted_ = muted;
  Write(kMuted, muted ? 1 : 0);
  ApplyVolumes();
}

void Settings::SetSensitivity(float multiplier) {
  sensitivity_ = Sensitivity(multiplier);
  Write(kSensitivity, Percent(sensitivity_));
}

void Settings::SetRenderScale(float scale) {
  renderScale_ = RenderScale(scale);
  Write(kRenderScale, Percent(renderScale_));
  renderScaleHeld_ = false;  // the player's choice wins over the command line's from now on
  ApplyDisplay();
}

void Settings::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  Write(kFullscreen, fullscreen ? 1 : 0);
  ApplyDisplay();
}

void Settings::Apply() {
  ApplyVolumes();
  ApplyDisplay();
}

void Settings::ApplyVolumes() {
  AudioSystem* audio = engine_.GetSystem<AudioSystem>();
  if (!audio) return;
  // Muting silences only the master output and leaves masterVolume_ as it was, so unmuting brings
  // back the earlier volume.
  audio->SetMasterVolume(muted_ ? 0.0f : masterVolume_);
  audio->SetBusVolume(AudioBus::Music, musicVolume_);
  audio->SetBusVolume(AudioBus::Effects, effectsVolume_);
}

void Settings::ApplyDisplay() {
  if (!platform_) return;
  // Starts from the platform's current settings so that the fields not set here keep their values.
  DisplaySettings display = platform_->display();
  display.fullscreen = fullscreen_;
  // While the scale is held, neither the platform nor the render system gets the stored one,
  // though fullscreen still applies.
  if (!renderScaleHeld_) {
    display.renderScale = renderScale_;
    if (RenderSystem* render = engine_.GetSystem<RenderSystem>())
      render->SetRenderScale({.fixed = renderScale_});
  }
  platform_->SetDisplay(display);
}

std::optional<WindowPlacement> Settings::StoredWindow(const Store& store) {
  // A placement needs all four keys; a partly stored one counts as none.
  for (std::string_view key : {kWindowX, kWindowY, kWindowWidth, kWindowHeight}) {
    if (!store.HasKey(key)) return std::nullopt;
  }
  WindowPlacement placement;
  placement.position = {store.GetInt(kWindowX), store.GetInt(kWindowY)};
  placement.size = {store.GetInt(kWindowWidth), store.GetInt(kWindowHeight)};
  if (placement.size.x <= 0 || placement.size.y <= 0) return std::nullopt;
  return placement;
}

void Settings::RememberWindow() {
  // In fullscreen nothing is written, so the placement stored earlier stays available for the
  // return to a window.
  if (!platform_ || platform_->display().fullscreen) return;
  const std::optional<WindowPlacement> placement = platform_->windowPlacement();
  Store* store = engine_.store();
  if (!placement || !store) return;
  if (StoredWindow(*store) == placement) return;
  store->SetInt(kWindowX, placement->position.x);
  store->SetInt(kWindowY, placement->position.y);
  store->SetInt(kWindowWidth, placement->size.x);
  store->SetInt(kWindowHeight, placement->size.y);
}

bool Settings::DeliverInput(const InputEvent& event) {
  if (event.type != InputType::KeyDown) return false;
  // Counts 12 on from Key::A to reach M, which relies on the letter keys being consecutive in Key.
  const Key mute = static_cast<Key>(static_cast<int>(Key::A) + ('M' - 'A'));
  if (event.key == mute) {
    SetMuted(!muted_);
    return true;
  }
  if (event.key == Key::F11) {
    SetFullscreen(!fullscreen_);
    return true;
  }
  return false;
}

}  // namespace engine
