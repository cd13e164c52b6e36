/*
 * Each frame sets both sources' volumes to the master multiplier times the source's own level. The
 * high level comes straight from speed, while the low level passes through a target and a smoothed
 * factor kept between frames. Enable, mute and unmute requests all meet in
 * ChangeMasterVolumeSmooth, which keeps at most one fade running. The fade only moves the
 * multiplier; OnFrame turns it into volume.
 */
#include "game/core/sound/BoardSound.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"

namespace Kestrel::Core::Sound {

namespace {
// Below this speed (world units/s) the travel has no direction.
constexpr float kMinTravelSpeed = 0.00001f;
}  // namespace

void BoardSound::Describe(engine::TypeBuilder<BoardSound>& t) {
  t.Field("_highSource", &BoardSound::_highSource)
      .Field("_lowSource", &BoardSound::_lowSource)
      .Field("_playerBody", &BoardSound::_playerBody)
      .Field("_rotatedRoot", &BoardSound::_rotatedRoot)
      .Field("_masterVolumeChangeTime", &BoardSound::_masterVolumeChangeTime)
      .Field("_highMinVolume", &BoardSound::_highMinVolume)
      .Field("_highMaxVolume", &BoardSound::_highMaxVolume)
      .Field("_maxVelocityForHigh", &BoardSound::_maxVelocityForHigh)
      .Field("_lowMinVolume", &BoardSound::_lowMinVolume)
      .Field("_lowMaxVolume", &BoardSound::_lowMaxVolume)
      .Field("_lowLerpSpeed", &BoardSound::_lowLerpSpeed)
      .Operation("SetEnabled", &BoardSound::SetSoundEnabled)
      .Operation("MuteSoundSmooth", &BoardSound::MuteSoundSmooth)
      .Operation("UnmuteSoundSmooth", &BoardSound::UnmuteSoundSmooth);
}

std::string BoardSound::CheckContent() const {
  return _highSource && _lowSource && _playerBody && _rotatedRoot
             ? ""
             : "BoardSound needs _highSource, _lowSource, _playerBody and _rotatedRoot";
}

void BoardSound::OnEnable() {
  _isEnabled = true;
  ChangeMasterVolumeSmooth(1.0f);
}

// Silences both sources until the first mix. A fade already running is not stopped by this: its
// next step writes the multiplier again.
void BoardSound::OnStart() {
  if (engine::AudioSource* high = _highSource.get()) high->SetVolume(0.0f);
  if (engine::AudioSource* low = _lowSource.get()) low->SetVolume(0.0f);
  _masterVolumeMultiplier = 0.0f;
}

void BoardSound::OnFrame() {
  engine::AudioSource* high = _highSource.get();
  engine::AudioSource* low = _lowSource.get();
  const engine::Rigidbody* body = _playerBody.get();
  const engine::SceneObject* root = _rotatedRoot.get();
  if (!high || !low || !body || !root) return;  // a part of the rider destroyed at run time

  const engine::Time& time = engine().time();
  const bool running = time.timeScale() > 0.0f;
  high->SetEnabled(running);
  low->SetEnabled(running);

  const glm::vec3 velocity = body->velocity();
  const float speed = glm::length(velocity);
  const glm::vec3 forward = root->transform().forward();
  const float master = _masterVolumeMultiplier;

  // With a maximum of 20, speed 5 gives a share of 0.25; levels 0.2 to 1.0 then give 0.4 before
  // the master. A maximum of 0 skips the division.
  const float speedShare =
      _maxVelocityForHigh > 0.0f ? std::clamp(speed / _maxVelocityForHigh, 0.0f, 1.0f) : 0.0f;
  high->SetVolume(master * (_highMinVolume + (_highMaxVolume - _highMinVolume) * speedShare));

  // 1 while the model faces along or across the travel, 0 when it faces straight back.
  const glm::vec3 travel = speed > kMinTravelSpeed ? velocity / speed : glm::vec3(0.0f);
  const float facingBack = std::clamp(-glm::dot(forward, travel), 0.0f, 1.0f);
  const float x = 1.0f - facingBack;
  // Smoothstep flattens both ends: x 0.5 stays 0.5, but x 0.25 gives about 0.16. At a standstill
  // the travel is zero, so x is 1.
  _targetLowFactor = x * x * (3.0f - 2.0f * x);
  // Capped at 1 so that a long frame lands on the target: speed 5 over 0.3 s would give 1.5 and
  // overshoot.
  const float follow = std::clamp(_lowLerpSpeed * time.deltaTime(), 0.0f, 1.0f);
  _lowFactor += (_targetLowFactor - _lowFactor) * follow;
  low->SetVolume(master * (_lowMinVolume + (_lowMaxVolume - _lowMinVolume) * _lowFactor));
}

void BoardSound::SetSoundEnabled(bool isEnabled) {
  if (isEnabled) {
    // Set first, or the fade request below would be ignored.
    _isEnabled = true;
    ChangeMasterVolumeSmooth(1.0f);
  } else {
    // The fade-out is started while requests are still accepted, and runs to its end.
    ChangeMasterVolumeSmooth(0.0f);
    _isEnabled = false;
  }
}

void BoardSound::ChangeMasterVolumeSmooth(float newValue) {
  if (!_isEnabled) return;
  // Two fades left running would both write the multiplier.
  if (_masterVolumeChangeRoutine) StopRoutine(_masterVolumeChangeRoutine);
  _masterVolumeChangeRoutine = StartRoutine(ChangeMasterVolumeRoutine(newValue));
}

engine::Routine BoardSound::ChangeMasterVolumeRoutine(float newValue) {
  // Even a fade from halfway takes the full change time, since t runs from 0 to 1 whatever the
  // distance.
  const float start = _masterVolumeMultiplier;
  float t = 0.0f;
  for (;;) {
    co_await engine::NextFrame();
    // Unscaled: a fade finishes while the game is paused.
    t += _masterVolumeChangeTime > 0.0f
             ? engine().time().unscaledDeltaTime() / _masterVolumeChangeTime
             : 1.0f;
    // Ends on the exact value, as the last step may carry t beyond 1.
    if (t >= 1.0f) {
      _masterVolumeMultiplier = newValue;
      co_return;
    }
    _masterVolumeMultiplier = start + (newValue - start) * t;
  }
}

}  // namespace Kestrel::Core::Sound
