/*
 * Turns the bytes of a wave file into 16-bit samples and back. DecodeWav walks the chunks until it
 * has a format and a data chunk, then checks the format and copies the samples out; input it
 * cannot use ends in a WavError. ReadWavFile and WriteWavFile add the file access around DecodeWav
 * and EncodeWav. Numbers are built byte by byte, lowest first, so the machine's own byte order
 * does not matter.
 */
#include "engine/audio/Wav.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

namespace engine {

namespace {

// The bytes 44 AC 00 00 (hex) give 0xAC44, which is 44100. The caller makes sure that four bytes
// are there.
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
bool Tag(const uint8_t* p, std::string_view tag) {
  return std::memcmp(p, tag.data(), 4) == 0;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, std::string_view tag) {
  // One byte at a time: a range insert here trips a false overflow warning in GCC 12.
  for (const char c : tag) out.push_back(static_cast<uint8_t>(c));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

WavData DecodeWav(std::span<const uint8_t> bytes) {
  // The 12 bytes are the RIFF tag, a size and the WAVE tag. The size is not looked at; the chunk
  // walk goes by the bytes really present.
  if (bytes.size() < 12 || !Tag(bytes.data(), "RIFF") || !Tag(bytes.data() + 8, "WAVE"))
    throw WavError("not a wave file (no RIFF/WAVE header)");

  struct Format {
    uint16_t tag, channels, bits;
    uint32_t rate;
  };
  std::optional<Format> format;
  // Optional, so that a data chunk of 0 bytes (a valid, empty sound) differs from having none.
  std::optional<std::span<const uint8_t>> data;

  size_t at = 12;
  // Stops once both chunks are found, so whatever follows them is not examined.
  while (at < bytes.size() && !(format && data)) {
    // The loop condition keeps `at` below the size, so this subtraction cannot wrap around.
    if (bytes.size() - at < 8)
      throw WavError(fmt::format("truncated: a chunk header at byte {} is cut short", at));
    const uint8_t* header = bytes.data() + at;
    const uint32_t size = Read32(header + 4);
    const size_t body = at + 8;
    const size_t available = bytes.size() - body;
    if (Tag(header, "fmt ")) {
      // Both the declared size and the bytes present must cover the 16 bytes read below.
      if (size < 16 || available < 16)
        throw WavError(fmt::format("truncated: the format chunk holds {} of 16 bytes",
                                   std::min<size_t>(size, available)));
      const uint8_t* f = bytes.data() + body;
      // The bits come before the rate in Format but after it in the file, hence the offsets 0, 2,
      // 14, 4.
      format = Format{Read16(f), Read16(f + 2), Read16(f + 14), Read32(f + 4)};
      if (format->tag == kFormatExtensible && size >= 40 && available >= 40)
        format->tag = Read16(f + 24);  // the sub-format's first two bytes
    } else if (Tag(header, "data")) {
      if (size > available)
        throw WavError(fmt::format("truncated: the data chunk declares {} bytes, the file holds {}",
                                   size, available));
      data = bytes.subspan(body, size);
    }
    // A body of 5 bytes starting at 20 ends at 25, and the next chunk header is at 26.
    at = body + size + (size & 1u);  // chunks are padded to even sizes
  }

  // Checked after the walk, so the two chunks may come in either order.
  if (!format) throw WavError("no format chunk");
  if (!data) throw WavError("no data chunk");
  if (format->tag != kFormatPcm)
    throw WavError(fmt::format("unsupported encoding {} (only PCM is read)", format->tag));
  if (format->bits != 16)
    throw WavError(
        fmt::format("unsupported sample size: {}-bit (only 16-bit is read)", format->bits));
  if (format->channels != 1 && format->channels != 2)
    throw WavError(fmt::format("unsupported channel count {} (mono or stereo)", format->channels));
  if (format->rate == 0 || format->rate > 384000)
    throw WavError(fmt::format("unsupported sample rate {}", format->rate));
  const size_t frameBytes = 2u * format->channels;
  // A stereo frame takes 4 bytes, so 10 bytes of data would leave half a frame and are refused.
  if (data->size() % frameBytes != 0)
    throw WavError(
        fmt::format("truncated: the data ends inside a sample frame ({} bytes, {} per frame)",
                    data->size(), frameBytes));

  WavData wav;
  wav.sampleRate = static_cast<int>(format->rate);
  wav.channels = format->channels;
  // Counts the samples of both channels: 400 bytes of stereo make 200 samples, or 100 frames.
  wav.samples.resize(data->size() / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i)
    wav.samples[i] = static_cast<int16_t>(Read16(data->data() + 2 * i));
  return wav;
}

WavData ReadWavFile(const std::filesystem::path& file) {
  // Opened at its end so that tellg gives the file's size.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw WavError(fmt::format("cannot open {}", file.string()));
  // In one read of the file's size rather than byte by byte.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Keeps only what was really read, so a short read is not decoded with zeros at its end.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return DecodeWav(bytes);
}

std::vector<uint8_t> EncodeWav(const WavData& data) {
  const auto dataBytes = static_cast<uint32_t>(data.samples.size() * 2);
  const auto channels = static_cast<uint16_t>(data.channels);
  std::vector<uint8_t> out;
  // 44 bytes go before the samples: 12 of file header, 24 of format chunk and 8 of data chunk
  // header.
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, 8 of those 44 bytes.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, channels);
  Put32(out, static_cast<uint32_t>(data.sampleRate));
  // 44100 frames of stereo come to 176400 bytes per second.
  Put32(out, static_cast<uint32_t>(data.sampleRate) * channels * 2);  // bytes per second
  Put16(out, static_cast<uint16_t>(channels * 2));                    // bytes per frame
  Put16(out, 16);
  PutTag(out, "data");
  // Two bytes per sample make this even, so no padding byte has to follow.
  Put32(out, dataBytes);
  // The cast keeps the bits: -2 is written as 0xFFFE, and DecodeWav casts it back to -2.
  for (int16_t s : data.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

void WriteWavFile(const std::filesystem::path& file, const WavData& data) {
  const std::vector<uint8_t> bytes = EncodeWav(data);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed and the write without effect, so this check reports
  // that too.
  if (!out) throw WavError(fmt::format("cannot write {}", file.string()));
}

}  // namespace engine
