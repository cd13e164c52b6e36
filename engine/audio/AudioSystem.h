#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/System.h"

namespace engine {

class AudioClip;
class Engine;
class Log;

enum class AudioOutput : uint8_t {
  Default,   // the sound device named in the settings, or the system's default one
  Loopback,  // mixed only when RenderLoopback asks (tests and tools)
  None,      // silent
};

// A group of sounds with a volume of its own, under the master volume: the game's effects,
// and its music (which a player may want quieter, or off, on its own).
enum class AudioBus : uint8_t { Effects, Music };
inline constexpr int kAudioBusCount = 2;

struct AudioSettings {
  AudioOutput output = AudioOutput::Default;
  std::string deviceName;    // "" for the system's default device
  int loopbackRate = 44100;  // frames per second of the loopback output (stereo, 16-bit)
  int voices = 32;           // sounds that can play at once
};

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
  // Opens the output of `settings` for a system that has none (made with AudioOutput::None,
  // so that a window shows its first frame before the sound device is up): the sounds that
  // play already go on from where the bookkeeping has them. Returns hasDevice().
  bool OpenOutput(AudioSettings settings);

  // Starts a clip on a free voice. `gain` scales the clip's level (1 leaves it as it is);
  // `pitch` scales speed and tone alike. When every voice is busy the oldest sound that
  // does not loop gives up its voice (the oldest loop when all loop).
  // The sound is heard at gain x its bus's volume x the master volume.
  VoiceHandle Play(const AudioClip& clip, float gain, float pitch, bool loop,
                   AudioBus bus = AudioBus::Effects);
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
  // Scales every sound of the bus, those playing included (0 silences it); 1 at the start.
  void SetBusVolume(AudioBus bus, float volume);
  float busVolume(AudioBus bus) const { return busVolumes_[static_cast<size_t>(bus)]; }
  // The gain a voice is mixed at now: its own times its bus's (the master volume apart);
  // 0 when it is not playing.
  float EffectiveGain(VoiceHandle voice) const;

  int playingCount() const;

  // Mixes the next frames of the loopback output into `interleavedStereo` (two samples per
  // frame, at AudioSettings::loopbackRate). False, leaving the buffer as it is, for any
  // other output.
  bool RenderLoopback(std::span<int16_t> interleavedStereo);

  void AdvanceTimers(float scaledStep, float unscaledStep) override;

  // Music that goes on across a scene change. While a scene unloads, a source may hold its
  // looping voice instead of stopping it (false when it cannot be held: no scene change
  // going on, or the voice does not loop); a source of the next scene may take a held voice
  // of the same clip on the same bus and go on with it. A held voice nobody took when the
  // next scene has loaded stops.
  bool HoldAcrossSceneChange(VoiceHandle voice);
  VoiceHandle TakeHeld(const AudioClip& clip, AudioBus bus);
  void OnSceneUnloading(Scene& scene) override;
  void OnSceneLoaded(Scene& scene) override;

  struct Device;  // the OpenAL side

 private:
  struct Voice {
    uint32_t generation = 1;
    bool playing = false;
    bool loop = false;
    const AudioClip* clip = nullptr;
    float gain = 1.0f;
    float pitch = 1.0f;
    AudioBus bus = AudioBus::Effects;
    double time = 0.0;     // seconds into the clip
    uint64_t started = 0;  // order of starting, to find the oldest
  };

  Voice* Find(VoiceHandle voice);
  const Voice* Find(VoiceHandle voice) const;
  void Release(uint32_t slot);
  // Hands the voice's gain times its bus volume to the device.
  void ApplyGain(uint32_t slot);
  // Starts the voice's clip on its source, `time` seconds in.
  void StartOnDevice(uint32_t slot);

  std::unique_ptr<Device> device_;
  Log* log_ = nullptr;
  std::vector<Voice> voices_;
  uint64_t startCount_ = 0;
  float masterVolume_ = 1.0f;
  float busVolumes_[kAudioBusCount] = {1.0f, 1.0f};
  bool sceneChanging_ = false;
  std::vector<VoiceHandle> held_;
};

}  // namespace engine
