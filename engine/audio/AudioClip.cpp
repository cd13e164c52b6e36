#include "engine/audio/AudioClip.h"

namespace engine {

std::unique_ptr<AudioClip> AudioClip::Load(const std::filesystem::path& file) {
  return std::make_unique<AudioClip>(ReadWavFile(file));
}

}  // namespace engine
