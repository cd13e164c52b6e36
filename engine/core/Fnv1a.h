#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// FNV-1a over 64 bits: a quick fingerprint of bytes, not a defence against anyone. A hash
// goes on over more bytes by passing it back in.
inline constexpr uint64_t kFnv1aStart = 0xcbf29ce484222325ull;

constexpr uint64_t Fnv1a(std::string_view bytes, uint64_t hash = kFnv1aStart) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return hash;
}

}  // namespace engine
