/*
 * Registers the clip asset and the source component, and has ".wav" files loaded through
 * AudioClip::Load, whose WavError passes on to the loader's caller.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/TypeRegistry.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& registry) {
  registry.Add<AudioClip>().Add<AudioSource>();
  registry.AddFileLoader(".wav", TypeOf<AudioClip>(),
                         [](const std::filesystem::path& file) -> std::unique_ptr<Asset> {
                           return AudioClip::Load(file);
                         });
}

}  // namespace engine
