#pragma once

#include <cstdint>

namespace engine {

// The engine's seedable pseudo-random generator (PCG32). One instance per engine is the
// global generator the game draws from, so a seed fixes every draw of a run.
class Random {
 public:
  explicit Random(uint64_t seed = kDefaultSeed) { Seed(seed); }

  static constexpr uint64_t kDefaultSeed = 0x5EEDF00DULL;

  void Seed(uint64_t seed);
  uint32_t NextUInt();

  // An integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
  int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  // A float in [min, max], both ends included.
  float Range(float min, float max);
  // A float in [0, 1], both ends included.
  float Value();

 private:
  uint64_t state_ = 0;
  uint64_t increment_ = 0;
};

}  // namespace engine
