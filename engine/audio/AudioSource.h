#pragma once

#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class AudioClip;

EnumInfo DescribeEnum(AudioBus*);

// Plays sounds for its object.
//
// Content fields:
//   clip         AudioClip   what Play plays (null: Play does nothing)
//   volume       float 1     0 to 1; scales the clip and every one-shot
//   pitch        float 1     speed and tone, above 0
//   loop         bool false  Play repeats the clip until stopped
//   playOnStart  bool false  plays the clip each time the source is enabled (a source
//                            switched off and on again starts its clip anew)
//   bus          Effects     Effects or Music: the bus whose volume scales its sounds
//   carryOver    bool false  music that goes on across scene loads: when the scene goes,
//                            a looping clip keeps playing, and a carryOver source of the
//                            next scene that plays the same clip on start, on the same bus,
//                            goes on with it instead of starting it anew
// Disabling or destroying the source stops everything it plays (a carried clip apart).
class AudioSource : public Component {
  FALLLINE_COMPONENT(AudioSource)

 public:
  AudioClip* clip() const { return clip_; }
  void SetClip(AudioClip* clip) { clip_ = clip; }
  float volume() const { return volume_; }
  void SetVolume(float volume);
  float pitch() const { return pitch_; }
  // Also retunes the one-shots still playing.
  void SetPitch(float pitch);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  bool playOnStart = false;
  AudioBus bus = AudioBus::Effects;
  bool carryOver = false;

  // The gain the clip started by Play is mixed at now (its volume times its bus's); 0 when
  // it is not playing.
  float effectiveGain() const;

  // Starts the clip from its beginning, replacing what Play played before. Nothing happens
  // while the source is disabled or on an inactive object.
  void Play();
  void Stop();  // the clip and every one-shot
  // Plays `clip` once at volume x volumeScale on top of whatever the source plays.
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);

  // Whether the clip started by Play still sounds (one-shots do not count).
  bool isPlaying() const;
  // Seconds into the clip started by Play.
  float time() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Describe(TypeBuilder<AudioSource>& t);

 private:
  struct OneShot {
    VoiceHandle voice;
    float volumeScale;
  };

  // Goes on with the clip a carryOver source of the last scene left playing; false when
  // there is none.
  bool TakeCarried();

  AudioClip* clip_ = nullptr;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  AudioSystem* system_ = nullptr;
  VoiceHandle main_;
  std::vector<OneShot> oneShots_;
};

}  // namespace engine
