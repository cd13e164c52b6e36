#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Appends `value` in 7-bit groups, low first, the high bit set on all but the last: small
// numbers take one byte.
inline void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// A signed number as a varint, its sign in the lowest bit, so small negatives stay short.
inline void PutSigned(std::string& out, int64_t value) {
  PutVarint(out, (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

}  // namespace engine
