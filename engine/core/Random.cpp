/*
 * Advances a 64-bit state per draw and mixes its old value into 32 bits; both ranges are built on
 * that draw.
 */
#include "engine/core/Random.h"

namespace engine {

void Random::Seed(uint64_t seed) {
  state_ = 0;
  // The increment must be odd for the state to pass through all 2^64 values.
  increment_ = (seed << 1u) | 1u;
  NextUInt();
  state_ += seed;
  NextUInt();
}

uint32_t Random::NextUInt() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // The mask keeps the shift below 32 when rot is 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  // For a span of 10 the limit is 4294967290, so the six highest draws are thrown back and drawn
  // again.
  uint64_t draw = 0;
  do {
    draw = NextUInt();
  } while (draw >= limit);
  return static_cast<int32_t>(minInclusive + static_cast<int64_t>(draw % span));
}

float Random::Value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 includes both ends.
  return static_cast<float>(NextUInt() >> 8u) / 16777215.0f;
}

float Random::Range(float min, float max) {
  return min + (max - min) * Value();
}

}  // namespace engine
