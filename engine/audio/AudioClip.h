#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/Wav.h"
#include "engine/core/Asset.h"

namespace engine {

// A sound loaded from a wave file: 16-bit samples, mono or stereo. Clips are shared assets
// that live for the whole run; the audio system uploads each one to the device the first
// time it plays. A clip read from a file keeps its samples only while they are asked for:
// it reads the file again for the upload (the device keeps its own copy) and should they
// be needed once more (another device).
class AudioClip : public Asset {
  FALLLINE_ASSET(AudioClip)

 public:
  AudioClip() = default;
  // A clip made from samples keeps them.
  explicit AudioClip(WavData data);

  // Throws WavError naming what is wrong with the file.
  static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file);

  int sampleRate() const { return data_.sampleRate; }
  int channels() const { return data_.channels; }
  size_t frames() const { return frames_; }
  // Read from the file again when they were let go (empty should it no longer read as
  // the same sound).
  const std::vector<int16_t>& samples() const;
  // Lets the samples go when the clip can read them again from its file.
  void ReleaseSamples() const;
  bool samplesInMemory() const { return !data_.samples.empty(); }
  // Seconds at pitch 1; 0 for an empty clip.
  float length() const {
    return data_.sampleRate > 0 ? static_cast<float>(frames()) / data_.sampleRate : 0.0f;
  }

 private:
  mutable WavData data_;
  size_t frames_ = 0;
  std::filesystem::path file_;  // empty: made from samples
};

}  // namespace engine
