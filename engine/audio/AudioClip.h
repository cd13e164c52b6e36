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
// time it plays.
class AudioClip : public Asset {
  FALLLINE_ASSET(AudioClip)

 public:
  AudioClip() = default;
  explicit AudioClip(WavData data) : data_(std::move(data)) {}

  // Throws WavError naming what is wrong with the file.
  static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file);

  int sampleRate() const { return data_.sampleRate; }
  int channels() const { return data_.channels; }
  size_t frames() const { return data_.frames(); }
  const std::vector<int16_t>& samples() const { return data_.samples; }
  // Seconds at pitch 1; 0 for an empty clip.
  float length() const {
    return data_.sampleRate > 0 ? static_cast<float>(frames()) / data_.sampleRate : 0.0f;
  }

 private:
  WavData data_;
};

}  // namespace engine
