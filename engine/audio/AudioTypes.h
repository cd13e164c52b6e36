#pragma once

namespace engine {

class TypeRegistry;

// AudioClip (loaded from ".wav" files) and AudioSource.
void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace engine
