#include "engine/audio/AudioClip.h"

namespace engine {

AudioClip::AudioClip(WavData data) : data_(std::move(data)), frames_(data_.frames()) {}

std::unique_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
  auto clip = std::make_unique<AudioClip>(ReadWavFile(file));
  clip->file_ = file;
  // Read whole to check it; the device reads it again when it first plays (a run without
  // one, or a level that never plays it, keeps none of it).
  clip->ReleaseSamples();
  return clip;
}

const std::vector<int16_t>& AudioClip::samples() const {
  if (data_.samples.empty() && frames_ > 0 && !file_.empty()) {
    try {
      WavData again = ReadWavFile(file_);
      if (again.sampleRate == data_.sampleRate && again.channels == data_.channels &&
          again.frames() == frames_)
        data_.samples = std::move(again.samples);
    } catch (const std::exception&) {
      // The file is gone or changed: the clip plays as silence from now on.
    }
  }
  return data_.samples;
}

void AudioClip::ReleaseSamples() const {
  if (file_.empty()) return;
  std::vector<int16_t>().swap(data_.samples);
}

}  // namespace engine
