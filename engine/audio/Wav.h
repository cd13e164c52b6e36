#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace engine {

// A wave file that cannot be read; the message says what is wrong with it.
class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 16-bit PCM sound, channels interleaved.
struct WavData {
  int sampleRate = 0;  // frames per second
  int channels = 0;    // 1 or 2
  std::vector<int16_t> samples;

  size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
};

// Reads a RIFF wave image of 16-bit PCM, mono or stereo, at any rate. Chunks other than
// "fmt " and "data" are skipped. Throws WavError.
WavData DecodeWav(std::span<const uint8_t> bytes);
WavData ReadWavFile(const std::filesystem::path& file);

// The canonical 44-byte-header image of `data`.
std::vector<uint8_t> EncodeWav(const WavData& data);
// Throws WavError when the file cannot be written.
void WriteWavFile(const std::filesystem::path& file, const WavData& data);

}  // namespace engine
