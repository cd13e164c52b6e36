#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/System.h"

namespace engine {

class AudioClip;
class Engine;

enum class AudioOutput : uint8_t {
  Default,   // the sound device named in the settings, or the system's default one
  Loopback,  // mixed only when RenderLoopback asks (tests and tools)
  None,      // silent
};

struct AudioSettings {
  AudioOutput output = AudioOutput::Default;
  std::string deviceName;    // "" for the system's default device
  int loopbackRate = 44100;  // frames per second of the loopback output (stereo, 16-bit)
  int voices = 32;           // sounds that can play at once
};

// Which volume setting a sound follows besides the master volume.
enum class AudioGroup : uint8_t { Effects, Music };

// Names one playing sound. Stays safe after the sound ends or its voice is taken for
// another: it then reads as not playing and calls through it do nothing.
struct VoiceHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: names no voice

  bool operator==(const VoiceHandle&) const = default;
};

// Mixes clips on a fixed pool of voices. Every sound is non-positional (heard the same
// wherever it plays); the listener stays at the origin.
//
// When no device opens, the system logs one line and runs silent: every call still keeps
// its bookkeeping (which sounds play, and how far), so game logic sees the same as with
// sound. That bookkeeping follows the engine's unscaled clock at each voice's pitch: sounds
// play on while the game is paused, and a sound has ended for the game exactly when its
// length has passed on that clock, whatever the device does.
class AudioSystem : public System {
 public:
  explicit AudioSystem(Engine& engine);
  AudioSystem(Engine& engine, AudioSettings settings);
  ~AudioSystem() override;

  // Whether sound goes anywhere (a device or the loopback output).
  bool hasDevice() const { return device_ != nullptr; }

  // Starts a clip on a free voice. `gain` scales the clip's level (1 leaves it as it is);
  // `pitch` scales speed and tone alike. When every voice is busy the oldest sound that
  // does not loop gives up its voice (the oldest loop when all loop).
  VoiceHandle Play(const AudioClip& clip, float gain, float pitch, bool loop,
                   AudioGroup group = AudioGroup::Effects);
  void Stop(VoiceHandle voice);
  bool IsPlaying(VoiceHandle voice) const;
  // Seconds into the clip at pitch 1; 0 when not playing.
  float Time(VoiceHandle voice) const;
  void SetGain(VoiceHandle voice, float gain);
  void SetPitch(VoiceHandle voice, float pitch);
  void SetLooping(VoiceHandle voice, bool loop);

  // Scales every sound (0 silences the game).
  void SetMasterVolume(float volume);
  float masterVolume() const { return masterVolume_; }
  // Scales every sound of the group, those playing too (1 leaves them as they are).
  void SetGroupVolume(AudioGroup group, float volume);
  float groupVolume(AudioGroup group) const { return groupVolumes_[static_cast<size_t>(group)]; }
  // The level a voice reaches the mix at, before the master volume: its gain times its
  // group's volume. 0 when it is not playing.
  float EffectiveGain(VoiceHandle voice) const;

  int playingCount() const;

  // Mixes the next frames of the loopback output into `interleavedStereo` (two samples per
  // frame, at AudioSettings::loopbackRate). False, leaving the buffer as it is, for any
  // other output.
  bool RenderLoopback(std::span<int16_t> interleavedStereo);

  void AdvanceTimers(float scaledStep, float unscaledStep) override;

  struct Device;  // the OpenAL side

 private:
  struct Voice {
    uint32_t generation = 1;
    bool playing = false;
    bool loop = false;
    AudioGroup group = AudioGroup::Effects;
    const AudioClip* clip = nullptr;
    float gain = 1.0f;
    float pitch = 1.0f;
    double time = 0.0;     // seconds into the clip
    uint64_t started = 0;  // order of starting, to find the oldest
  };

  Voice* Find(VoiceHandle voice);
  const Voice* Find(VoiceHandle voice) const;
  void Release(uint32_t slot);

  std::unique_ptr<Device> device_;
  std::vector<Voice> voices_;
  uint64_t startCount_ = 0;
  float masterVolume_ = 1.0f;
  std::array<float, 2> groupVolumes_{1.0f, 1.0f};  // by AudioGroup
};

}  // namespace engine
