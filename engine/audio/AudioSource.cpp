/*
 * Plays an object's sounds through voices that belong to the AudioSystem, kept here only as
 * handles: one main voice for the clip and a list of one-shots. OnEnable fetches the system;
 * before that the setters just store their values and the playing calls do nothing. Volume and
 * pitch changes reach the main voice and the one-shots, a loop change the main voice alone.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"

namespace engine {

EnumInfo DescribeEnum(AudioBus*) {
  return {"AudioBus", {{"Effects", 0}, {"Music", 1}}};
}

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip_)
      .Field("volume", &AudioSource::volume_)
      .Field("pitch", &AudioSource::pitch_)
      .Field("loop", &AudioSource::loop_)
      .Field("playOnStart", &AudioSource::playOnStart)
      .Field("bus", &AudioSource::bus)
      .Field("carryOver", &AudioSource::carryOver)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop)
      .Operation("SetVolume", &AudioSource::SetVolume)
      .Operation("SetPitch", &AudioSource::SetPitch);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (!system_) return;
  system_->SetGain(main_, volume_);
  // Each one-shot keeps its own scale so its gain can be worked out anew: volume 0.5 with scale
  // 0.8 gives 0.4.
  for (const OneShot& shot : oneShots_) system_->SetGain(shot.voice, volume_ * shot.volumeScale);
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = pitch;
  if (!system_) return;
  system_->SetPitch(main_, pitch_);
  for (const OneShot& shot : oneShots_) system_->SetPitch(shot.voice, pitch_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (system_) system_->SetLooping(main_, loop_);
}

void AudioSource::Play() {
  if (!system_ || !isActiveAndEnabled() || !clip_) return;
  system_->Stop(main_);
  main_ = system_->Play(*clip_, volume_, pitch_, loop_, bus);
}

void AudioSource::Stop() {
  if (!system_) return;
  system_->Stop(main_);
  for (const OneShot& shot : oneShots_) system_->Stop(shot.voice);
  oneShots_.clear();
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
  if (!system_ || !isActiveAndEnabled()) return;
  // Ended one-shots are dropped here, so the list does not grow with each sound played.
  std::erase_if(oneShots_, [this](const OneShot& s) { return !system_->IsPlaying(s.voice); });
  const float scale = std::max(volumeScale, 0.0f);
  oneShots_.push_back({system_->Play(clip, volume_ * scale, pitch_, false, bus), scale});
}

bool AudioSource::isPlaying() const {
  return system_ && system_->IsPlaying(main_);
}

float AudioSource::effectiveGain() const {
  return system_ ? system_->EffectiveGain(main_) : 0.0f;
}

float AudioSource::time() const {
  return system_ ? system_->Time(main_) : 0.0f;
}

void AudioSource::OnEnable() {
  system_ = &engine().RequireSystem<AudioSystem>();
  oneShots_.reserve(8);
  // Describe binds the field to volume_ itself, so a value set that way has not been through
  // SetVolume's clamp.
  volume_ = std::clamp(volume_, 0.0f, 1.0f);
  if (playOnStart && !TakeCarried()) Play();
}

bool AudioSource::TakeCarried() {
  if (!carryOver || !loop_ || !clip_ || !isActiveAndEnabled()) return false;
  const VoiceHandle carried = system_->TakeHeld(*clip_, bus);
  // With nothing to take, TakeHeld returns an empty handle, which reads as not playing.
  if (!system_->IsPlaying(carried)) return false;
  system_->Stop(main_);
  main_ = carried;
  // The voice still has the gain and pitch its last source gave it.
  system_->SetGain(main_, volume_);
  system_->SetPitch(main_, pitch_);
  return true;
}

void AudioSource::OnDisable() {
  // A scene change leaves carried music playing for the next scene to take.
  if (carryOver && system_ && system_->HoldAcrossSceneChange(main_)) main_ = {};
  // After a successful hold main_ names no voice, so this ends only the one-shots.
  Stop();
}

void AudioSource::OnDestroy() {
  Stop();
}

}  // namespace engine
