/*
 * Keeps a table of voices that says which sounds play and how far they are, and mirrors it on
 * OpenAL sources when a device is open. Calls change the table first and the device second, so
 * they work the same in silence. Play hands out a slot with its generation, later calls go through
 * Find, and Release ends a voice and outdates its handles. AdvanceTimers, not the device, decides
 * when a sound is over. Device calls make the output current first.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/platform/openal/SoundOutput.h"

namespace engine {

namespace {

// OpenAL takes no pitch of 0 or below; the bookkeeping uses the same limits.
float ClampPitch(float pitch) {
  return std::clamp(pitch, 0.01f, 16.0f);
}
float ClampGain(float gain) {
  // Negative gains become 0; there is no upper limit, so a gain above 1 is kept.
  return std::max(gain, 0.0f);
}

}  // namespace

// The sound output with a source per voice and a buffer per clip played.
struct AudioSystem::Device {
  std::unique_ptr<SoundOutput> output;
  // Runs parallel to voices_: the voice in slot 5 sounds on sources[5].
  std::vector<ALuint> sources;
  // Keyed by the clip's address, so a clip must live as long as the device does.
  std::unordered_map<const AudioClip*, ALuint> buffers;

  ~Device() {
    // Without an output no sources or buffers were made, and there is nothing to make current.
    if (!output) return;
    MakeCurrent();
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached
    // to a source. The output itself closes after this body, when the members are destroyed.
    if (!sources.empty()) alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    for (const auto& [clip, buffer] : buffers) alDeleteBuffers(1, &buffer);
  }

  void MakeCurrent() const { output->MakeCurrent(); }

  // Uploads the clip on its first call and returns the same buffer afterwards, so voices playing
  // one clip share it.
  ALuint BufferOf(const AudioClip& clip) {
    auto it = buffers.find(&clip);
    if (it != buffers.end()) return it->second;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    const ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const std::vector<int16_t>& samples = clip.samples();
    // Clears any earlier error, so that the check after the upload speaks of the upload alone.
    alGetError();
    alBufferData(buffer, format, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), clip.sampleRate());
    // The device has its own copy now.
    if (alGetError() == AL_NO_ERROR) clip.ReleaseSamples();
    buffers.emplace(&clip, buffer);
    return buffer;
  }
};

namespace {

// Gives null both when silence was asked for and when opening fails, so callers need only test the
// pointer. On the early returns after a failure, ~Device tidies up what was made so far.
std::unique_ptr<AudioSystem::Device> OpenDevice(const AudioSettings& settings, Log& log) {
  if (settings.output == AudioOutput::None) return nullptr;
  auto device = std::make_unique<AudioSystem::Device>();
  std::string problem;
  if (settings.output == AudioOutput::Loopback) {
    device->output = SoundOutput::OpenLoopback(settings.loopbackRate, &problem);
  } else {
    device->output = SoundOutput::OpenDevice(settings.deviceName, &problem);
  }
  if (!device->output) {
    if (problem == "no loopback") {
      log.Warning("Audio: no loopback device, running silent");
    } else {
      log.Info("Audio: {}, running silent", problem);
    }
    return nullptr;
  }
  device->MakeCurrent();

  device->sources.resize(static_cast<size_t>(settings.voices));
  alGenSources(settings.voices, device->sources.data());
  if (alGetError() != AL_NO_ERROR) {
    // A failed alGenSources makes no sources, so the list is emptied to keep ~Device from deleting
    // names that were never given out.
    device->sources.clear();
    log.Info("Audio: the sound device has too few voices, running silent");
    return nullptr;
  }
  for (ALuint source : device->sources) {
    // Non-positional: the sound sits on the listener.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  }
  alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  return device;
}

}  // namespace

AudioSystem::AudioSystem(Engine& engine) : AudioSystem(engine, AudioSettings{}) {}

AudioSystem::AudioSystem(Engine& engine, AudioSettings settings) : log_(&engine.log()) {
  // Play must be able to take over some voice when all are busy, which needs a pool of at least
  // one.
  settings.voices = std::max(settings.voices, 1);
  voices_.resize(static_cast<size_t>(settings.voices));
  device_ = OpenDevice(settings, *log_);
}

bool AudioSystem::OpenOutput(AudioSettings settings) {
  if (device_) return true;
  // The pool's size was fixed by the constructor, and handles refer to its slots; the device gets
  // exactly as many sources, whatever the new settings say.
  settings.voices = static_cast<int>(voices_.size());
  device_ = OpenDevice(settings, *log_);
  if (!device_) return false;
  // A master volume set during silence was only stored. Bus volumes need no such step, since
  // StartOnDevice multiplies them in.
  alListenerf(AL_GAIN, masterVolume_);
  for (uint32_t slot = 0; slot < voices_.size(); ++slot)
    if (voices_[slot].playing) StartOnDevice(slot);
  return true;
}

void AudioSystem::StartOnDevice(uint32_t slot) {
  const Voice& v = voices_[slot];
  device_->MakeCurrent();
  const ALuint source = device_->sources[slot];
  alSourcei(source, AL_BUFFER, static_cast<ALint>(device_->BufferOf(*v.clip)));
  alSourcei(source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  alSourcef(source, AL_GAIN, v.gain * busVolume(v.bus));
  alSourcef(source, AL_PITCH, v.pitch);
  // Only a voice that began in silence has time behind it here: one 3.2 seconds in starts at 3.2.
  // Play sets the time to 0, so a new sound skips the seek.
  if (v.time > 0.0) alSourcef(source, AL_SEC_OFFSET, static_cast<float>(v.time));
  alSourcePlay(source);
}

// Defined here because unique_ptr needs the whole of Device to delete it, and the header only
// declares it.
AudioSystem::~AudioSystem() = default;

AudioSystem::Voice* AudioSystem::Find(VoiceHandle voice) {
  if (voice.generation == 0 || voice.slot >= voices_.size()) return nullptr;
  Voice& v = voices_[voice.slot];
  // The generation tells a slot's sounds apart. A handle {3, 1} stops matching once slot 3 is
  // released and moves on to generation 2, even when another sound plays there.
  return v.playing && v.generation == voice.generation ? &v : nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(VoiceHandle voice) const {
  return const_cast<AudioSystem*>(this)->Find(voice);
}

VoiceHandle AudioSystem::Play(const AudioClip& clip, float gain, float pitch, bool loop,
                              AudioBus bus) {
  uint32_t slot = 0;
  bool found = false;
  for (uint32_t i = 0; i < voices_.size() && !found; ++i) {
    if (!voices_[i].playing) {
      slot = i;
      found = true;
    }
  }
  if (!found) {
    // Take the oldest voice, sparing loops while there is anything else.
    auto older = [](const Voice& a, const Voice& b) {
      // Sounds that do not loop sort ahead of loops, then earlier starts ahead of later ones. With
      // a loop started 1st and plain sounds started 4th and 7th, the 4th gives up its voice.
      if (a.loop != b.loop) return !a.loop;
      return a.started < b.started;
    };
    slot = static_cast<uint32_t>(std::min_element(voices_.begin(), voices_.end(), older) -
                                 voices_.begin());
    // Outdates the handle of the sound that loses the voice, so its owner cannot change or stop
    // the new one.
    Release(slot);
  }

  Voice& v = voices_[slot];
  v.playing = true;
  v.loop = loop;
  v.clip = &clip;
  v.gain = ClampGain(gain);
  v.pitch = ClampPitch(pitch);
  v.bus = bus;
  v.time = 0.0;
  v.started = ++startCount_;
  if (device_) StartOnDevice(slot);
  return {slot, v.generation};
}

void AudioSystem::Release(uint32_t slot) {
  Voice& v = voices_[slot];
  if (!v.playing) return;
  v.playing = false;
  v.clip = nullptr;
  // From here on, handles given out for the ended sound find nothing.
  ++v.generation;
  if (device_) {
    device_->MakeCurrent();
    alSourceStop(device_->sources[slot]);
    // Detaching the buffer leaves the source empty for the next clip.
    alSourcei(device_->sources[slot], AL_BUFFER, 0);
  }
}

void AudioSystem::Stop(VoiceHandle voice) {
  if (Find(voice)) Release(voice.slot);
}

bool AudioSystem::IsPlaying(VoiceHandle voice) const {
  return Find(voice) != nullptr;
}

float AudioSystem::Time(VoiceHandle voice) const {
  const Voice* v = Find(voice);
  return v ? static_cast<float>(v->time) : 0.0f;
}

void AudioSystem::SetGain(VoiceHandle voice, float gain) {
  Voice* v = Find(voice);
  if (!v) return;
  v->gain = ClampGain(gain);
  // The device takes the gain multiplied by the bus volume, so v.gain is not handed over as it is.
  ApplyGain(voice.slot);
}

void AudioSystem::ApplyGain(uint32_t slot) {
  const Voice& v = voices_[slot];
  if (!device_ || !v.playing) return;
  device_->MakeCurrent();
  alSourcef(device_->sources[slot], AL_GAIN, v.gain * busVolume(v.bus));
}

void AudioSystem::SetBusVolume(AudioBus bus, float volume) {
  busVolumes_[static_cast<size_t>(bus)] = ClampGain(volume);
  // Idle voices are passed over; they pick up the bus volume when they start.
  for (uint32_t slot = 0; slot < voices_.size(); ++slot)
    if (voices_[slot].playing && voices_[slot].bus == bus) ApplyGain(slot);
}

float AudioSystem::EffectiveGain(VoiceHandle voice) const {
  const Voice* v = Find(voice);
  return v ? v->gain * busVolume(v->bus) : 0.0f;
}

void AudioSystem::SetPitch(VoiceHandle voice, float pitch) {
  Voice* v = Find(voice);
  if (!v) return;
  v->pitch = ClampPitch(pitch);
  if (device_) {
    device_->MakeCurrent();
    alSourcef(device_->sources[voice.slot], AL_PITCH, v->pitch);
  }
}

void AudioSystem::SetLooping(VoiceHandle voice, bool loop) {
  Voice* v = Find(voice);
  if (!v) return;
  v->loop = loop;
  if (device_) {
    device_->MakeCurrent();
    alSourcei(device_->sources[voice.slot], AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }
}

void AudioSystem::SetMasterVolume(float volume) {
  masterVolume_ = ClampGain(volume);
  if (device_) {
    device_->MakeCurrent();
    alListenerf(AL_GAIN, masterVolume_);
  }
}

int AudioSystem::playingCount() const {
  return static_cast<int>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.playing; }));
}

bool AudioSystem::RenderLoopback(std::span<int16_t> interleavedStereo) {
  if (!device_ || !device_->output->loopback()) return false;
  device_->output->RenderLoopback(interleavedStereo);
  return true;
}

void AudioSystem::AdvanceTimers(float /*scaledStep*/, float unscaledStep) {
  for (uint32_t slot = 0; slot < voices_.size(); ++slot) {
    Voice& v = voices_[slot];
    if (!v.playing) continue;
    // Time counts in seconds of the clip, not of the clock: a step of 0.02 at pitch 2 moves 0.04
    // on.
    v.time += static_cast<double>(unscaledStep) * v.pitch;
    const double length = v.clip->length();
    if (v.time < length) continue;
    // An empty clip has length 0 and is released even when looping, since fmod by 0 gives no
    // usable time.
    if (v.loop && length > 0.0) {
      // Keeps the overshoot, so a 2 second loop that reaches 2.03 goes on from 0.03.
      v.time = std::fmod(v.time, length);
    } else {
      Release(slot);
    }
  }
}

bool AudioSystem::HoldAcrossSceneChange(VoiceHandle voice) {
  const Voice* v = Find(voice);
  if (!sceneChanging_ || !v || !v->loop) return false;
  // The voice plays on in its slot; only the handle moves here, and the source must then forget
  // its own or its Stop would end the sound.
  held_.push_back(voice);
  return true;
}

VoiceHandle AudioSystem::TakeHeld(const AudioClip& clip, AudioBus bus) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    const Voice* v = Find(*it);
    // A held voice can still end or be taken over by Play while it waits, and Find then gives
    // null.
    if (!v || v->clip != &clip || v->bus != bus) continue;
    const VoiceHandle voice = *it;
    held_.erase(it);
    return voice;
  }
  return {};
}

void AudioSystem::OnSceneUnloading(Scene& /*scene*/) {
  sceneChanging_ = true;
}

void AudioSystem::OnSceneLoaded(Scene& /*scene*/) {
  sceneChanging_ = false;
  // TakeHeld removes what it hands over, so only voices nobody took stop here. A source that wants
  // one has to ask before this call.
  for (const VoiceHandle voice : held_) Stop(voice);
  held_.clear();
}

}  // namespace engine
