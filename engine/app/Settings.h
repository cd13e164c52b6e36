#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/System.h"
#include "engine/platform/Platform.h"

namespace engine {

class Engine;
class Store;

// The player's settings: master, music and effects volume, mute, steering sensitivity,
// render scale and fullscreen, and where the window was. They live in the store beside
// the progress, under keys of their own (kKeys, whole numbers: percent and 0/1), are read
// when the system is made and written when they change, and are applied where they act:
// the audio system's volumes, the renderer's scale and the platform's display. The game
// reads the sensitivity where it steers.
//
// Keys: M mutes and unmutes, F11 toggles fullscreen (neither is taken from anyone else:
// the settings see keys after the UI).
class Settings : public System {
 public:
  static constexpr std::string_view kMasterVolume = "settings.mastervolume";
  static constexpr std::string_view kMusicVolume = "settings.musicvolume";
  static constexpr std::string_view kEffectsVolume = "settings.effectsvolume";
  static constexpr std::string_view kMuted = "settings.muted";
  static constexpr std::string_view kSensitivity = "settings.sensitivity";
  static constexpr std::string_view kRenderScale = "settings.renderscale";
  static constexpr std::string_view kFullscreen = "settings.fullscreen";
  static constexpr std::string_view kWindowX = "settings.windowx";
  static constexpr std::string_view kWindowY = "settings.windowy";
  static constexpr std::string_view kWindowWidth = "settings.windowwidth";
  static constexpr std::string_view kWindowHeight = "settings.windowheight";
  // Whether a store key is a setting's rather than progress.
  static bool IsSettingKey(std::string_view key) { return key.substr(0, 9) == "settings."; }

  static constexpr float kMinSensitivity = 0.25f;
  static constexpr float kMaxSensitivity = 3.0f;
  static constexpr float kMinRenderScale = 0.25f;

  // Reads the settings from the engine's store (defaults without one). `platform` may be
  // null (no display to change). Nothing is applied until Apply.
  Settings(Engine& engine, Platform* platform);

  // Reads them from the store again (after values were set in it from outside).
  void Reload();

  // The system in `engine`, or null.
  static Settings* Of(const Engine& engine);

  float masterVolume() const { return masterVolume_; }
  float musicVolume() const { return musicVolume_; }
  float effectsVolume() const { return effectsVolume_; }
  bool muted() const { return muted_; }
  // A multiplier on the content's steering sensitivity; 1 by default.
  float sensitivity() const { return sensitivity_; }
  // 0: the renderer picks the scale frame by frame; else 0.25 to 1.
  float renderScale() const { return renderScale_; }
  bool fullscreen() const { return fullscreen_; }

  // Each clamps to its range, stores (as whole percent), and applies at once.
  void SetMasterVolume(float volume);
  void SetMusicVolume(float volume);
  void SetEffectsVolume(float volume);
  void SetMuted(bool muted);
  void SetSensitivity(float multiplier);
  void SetRenderScale(float scale);
  void SetFullscreen(bool fullscreen);

  // The run's render scale comes from the command line: the setting is neither applied
  // nor changed by it for this run.
  void HoldRenderScale() { renderScaleHeld_ = true; }

  // Applies every setting to the audio system, the renderer and the platform.
  void Apply();

  // The window place the store remembers, when it holds a whole one.
  static std::optional<WindowPlacement> StoredWindow(const Store& store);
  // Stores the platform's window place (nothing while fullscreen or without a window).
  void RememberWindow();

  bool DeliverInput(const InputEvent& event) override;

 private:
  void Write(std::string_view key, int32_t value);
  void ApplyVolumes();
  void ApplyDisplay();

  Engine& engine_;
  Platform* platform_;
  float masterVolume_ = 1.0f;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  bool muted_ = false;
  float sensitivity_ = 1.0f;
  float renderScale_ = 0.0f;
  bool fullscreen_ = false;
  bool renderScaleHeld_ = false;
};

}  // namespace engine
