#pragma once

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

namespace Kestrel::Core::Sound {

// The sound of the board on snow: two looping sources mixed every frame. The high source
// follows the rider's speed; the low source follows how far the board's model faces away
// from the direction of travel, smoothed over time. A master multiplier scales both and
// fades between 0 and 1 on unscaled time, so a fade finishes while the game is paused; the
// sources themselves are switched off while paused.
//
// The content operation "SetEnabled" is SetSoundEnabled here, as Component::SetEnabled
// already switches the component itself. This one leaves the component running: it fades
// the sound and, when switching off, makes it ignore mute and unmute requests until it is
// switched on again or the component is re-enabled.
class BoardSound : public engine::Component {
  FALLLINE_COMPONENT(BoardSound)

 public:
  engine::Ref<engine::AudioSource> _highSource;  // required: the speed loop
  engine::Ref<engine::AudioSource> _lowSource;   // required
  engine::Ref<engine::Rigidbody> _playerBody;    // required
  // Required: the turned model root; its forward (+Z) is compared with the travel.
  engine::Ref<engine::SceneObject> _rotatedRoot;
  float _masterVolumeChangeTime = 0.3f;  // seconds per fade; 0 or less: the next frame
  float _highMinVolume = 0.0f;           // 0 to 1, at standstill
  float _highMaxVolume = 1.0f;           // 0 to 1, at _maxVelocityForHigh and above
  float _maxVelocityForHigh = 0.0f;      // world units/s; 0: the high source stays at its minimum
  float _lowMinVolume = 0.0f;            // 0 to 1, at low factor 0
  float _lowMaxVolume = 1.0f;            // 0 to 1, at low factor 1
  float _lowLerpSpeed = 5.0f;            // 1/s: how fast the low factor follows its target

  float masterVolumeMultiplier() const { return _masterVolumeMultiplier; }
  float lowFactor() const { return _lowFactor; }
  float targetLowFactor() const { return _targetLowFactor; }
  bool isSoundEnabled() const { return _isEnabled; }

  // On: fades in and accepts mute requests again. Off: fades out, then ignores them.
  void SetSoundEnabled(bool isEnabled);
  void MuteSoundSmooth() { ChangeMasterVolumeSmooth(0.0f); }
  void UnmuteSoundSmooth() { ChangeMasterVolumeSmooth(1.0f); }

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<BoardSound>& t);

 private:
  // Replaces the running fade with one from the current master value to `newValue`.
  void ChangeMasterVolumeSmooth(float newValue);
  engine::Routine ChangeMasterVolumeRoutine(float newValue);

  float _masterVolumeMultiplier = 0.0f;
  float _lowFactor = 0.0f;
  float _targetLowFactor = 0.0f;
  bool _isEnabled = false;
  engine::RoutineHandle _masterVolumeChangeRoutine;
};

}  // namespace Kestrel::Core::Sound
