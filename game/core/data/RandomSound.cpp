/*
 * Deals clips through a shuffled queue of indices and a cursor, both kept between calls. GetSound
 * advances the cursor and reshuffles once it passes the end; SetSounds rebuilds the queue at once.
 */
#include "game/core/data/RandomSound.h"

#include <utility>

#include "engine/core/Random.h"

namespace Kestrel::Core::Data {

engine::AudioClip* RandomSound::GetSound(engine::Random& random) {
  if (_sounds.empty()) return nullptr;
  if (_sounds.size() == 1) return _sounds.front();
  // _sounds can be filled without SetSounds, leaving the queue behind. Only the sizes are
  // compared, so swapping clips one for one keeps the current order.
  if (_soundQueue.size() != _sounds.size()) {
    RefillQueue();
    Shuffle(random);
  }
  if (_currentIndex >= static_cast<int32_t>(_soundQueue.size())) Shuffle(random);
  return _sounds[static_cast<size_t>(_soundQueue[static_cast<size_t>(_currentIndex++)])];
}

void RandomSound::SetSounds(std::vector<engine::AudioClip*> clips, engine::Random& random) {
  _sounds = std::move(clips);
  RefillQueue();
  Shuffle(random);
}

void RandomSound::RefillQueue() {
  _soundQueue.clear();
  for (size_t i = 0; i < _sounds.size(); ++i) _soundQueue.push_back(static_cast<int32_t>(i));
}

// Swaps keep the queue a permutation. A cycle's last clip may open the next.
void RandomSound::Shuffle(engine::Random& random) {
  _currentIndex = 0;
  const auto length = static_cast<int32_t>(_soundQueue.size());
  // Every swap partner comes from the whole queue, and each cycle starts from the last order.
  for (int32_t i = length - 1; i >= 0; --i) {
    const int32_t j = random.Range(0, length);
    std::swap(_soundQueue[static_cast<size_t>(i)], _soundQueue[static_cast<size_t>(j)]);
  }
}

}  // namespace Kestrel::Core::Data
