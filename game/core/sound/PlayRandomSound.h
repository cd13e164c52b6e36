#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "game/core/data/RandomSound.h"

namespace Kestrel::Core::Sound {

// Plays the next clip of a bank once on an audio source, at a random volume scale and pitch.
// After each sound it can refuse further requests for a minimum delay of game time; refused
// requests are dropped, not postponed.
class PlayRandomSound : public engine::Component {
  FALLLINE_COMPONENT(PlayRandomSound)

 public:
  engine::Ref<engine::AudioSource> _source;  // required
  Data::RandomSound* _sound = nullptr;       // required
  float _minVolume = 1.0f;
  float _maxVolume = 1.0f;
  float _minPitch = 1.0f;
  float _maxPitch = 1.0f;
  float _minSoundDelay = 0.0f;  // seconds of game time; 0 or less: no limit

  engine::AudioSource* Source() const { return _source.get(); }
  void SetSource(engine::AudioSource* source) { _source = source; }
  Data::RandomSound* Sound() const { return _sound; }
  void SetSound(Data::RandomSound* sound) { _sound = sound; }
  float MinVolume() const { return _minVolume; }
  void SetMinVolume(float value) { _minVolume = value; }
  float MaxVolume() const { return _maxVolume; }
  void SetMaxVolume(float value) { _maxVolume = value; }
  float MinPitch() const { return _minPitch; }
  void SetMinPitch(float value) { _minPitch = value; }
  float MaxPitch() const { return _maxPitch; }
  void SetMaxPitch(float value) { _maxPitch = value; }

  bool canPlayByDelay() const { return _canPlayByDelay; }

  void Play();
  void Play(engine::AudioSource& source);

  std::string CheckContent() const override {
    return _source && _sound ? "" : "PlayRandomSound needs _source and _sound";
  }

  static void Describe(engine::TypeBuilder<PlayRandomSound>& t);

 private:
  engine::Routine MinimumDelay();

  bool _canPlayByDelay = true;
};

}  // namespace Kestrel::Core::Sound
