/*
 * Both Play overloads end in one path: check the gate, draw a clip, volume and pitch, play, then
 * close the gate for the delay. The gate is a flag that a coroutine clears and later sets again.
 */
#include "game/core/sound/PlayRandomSound.h"

#include "engine/core/Engine.h"

namespace Kestrel::Core::Sound {

void PlayRandomSound::Describe(engine::TypeBuilder<PlayRandomSound>& t) {
  t.Field("_source", &PlayRandomSound::_source)
      .Field("_sound", &PlayRandomSound::_sound)
      .Field("_minVolume", &PlayRandomSound::_minVolume)
      .Field("_maxVolume", &PlayRandomSound::_maxVolume)
      .Field("_minPitch", &PlayRandomSound::_minPitch)
      .Field("_maxPitch", &PlayRandomSound::_maxPitch)
      .Field("_minSoundDelay", &PlayRandomSound::_minSoundDelay)
      .Operation("Play", static_cast<void (PlayRandomSound::*)()>(&PlayRandomSound::Play));
}

// The given source stays in use for later plays, even when this request is refused.
void PlayRandomSound::Play(engine::AudioSource& source) {
  _source = &source;
  Play();
}

void PlayRandomSound::Play() {
  // Checked before any draw, so a refused request uses up no clip or random number.
  if (!isActiveAndEnabled() || !_canPlayByDelay) return;
  engine::Random& random = engine().random();
  // An empty bank has nothing to hand out: the request is dropped without drawing.
  engine::AudioClip* clip = _sound->GetSound(random);
  if (!clip) return;
  const float volume = random.Range(_minVolume, _maxVolume);
  const float pitch = random.Range(_minPitch, _maxPitch);
  _source->SetPitch(pitch);
  _source->PlayOneShot(*clip, volume);
  // Without a delay no coroutine starts and the gate stays open.
  if (_minSoundDelay > 0.0f) StartRoutine(MinimumDelay());
}

engine::Routine PlayRandomSound::MinimumDelay() {
  _canPlayByDelay = false;
  co_await engine::WaitSeconds(_minSoundDelay);
  _canPlayByDelay = true;
}

}  // namespace Kestrel::Core::Sound
