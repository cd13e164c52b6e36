#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Asset.h"

namespace engine {
class Random;
}

namespace Kestrel::Core::Data {

// A bank of clips handed out in shuffled cycles: within a cycle no clip repeats. The cycle
// lives in the bank, so every player sharing it draws from one order, across scene loads.
class RandomSound : public engine::Asset {
  FALLLINE_ASSET(RandomSound)

 public:
  std::vector<engine::AudioClip*> _sounds;

  // The next clip of the cycle, drawing a new order from `random` when one is needed. A bank
  // of one clip always gives it; an empty bank gives null.
  engine::AudioClip* GetSound(engine::Random& random);
  // Replaces the clips and starts a fresh cycle.
  void SetSounds(std::vector<engine::AudioClip*> clips, engine::Random& random);

  const std::vector<int32_t>& soundQueue() const { return _soundQueue; }
  int32_t currentIndex() const { return _currentIndex; }

  static void Describe(engine::TypeBuilder<RandomSound>& t) {
    t.Field("_sounds", &RandomSound::_sounds);
  }

 private:
  void RefillQueue();
  void Shuffle(engine::Random& random);

  std::vector<int32_t> _soundQueue;  // a permutation of 0 .. n-1: this cycle's order
  int32_t _currentIndex = 0;         // position in _soundQueue of the next clip
};

}  // namespace Kestrel::Core::Data
