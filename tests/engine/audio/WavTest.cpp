/*
 * Checks the wave file encoder and decoder against each other, then the decoder's refusals, then
 * the loader that content uses for ".wav" files. Damaged input is made by encoding a good file and
 * changing bytes at fixed offsets, so these tests depend on EncodeWav writing a 44-byte header
 * with the data chunk's name at byte 36.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/Wav.h"
#include "engine/content/TypeRegistry.h"

using testing::HasSubstr;

namespace {

// Three frames of two 16-bit samples, 12 bytes of data in all, with both ends of the sample range
// among them.
engine::WavData Stereo() {
  return {11025, 2, {1, -1, 300, -300, 32767, -32768}};
}

// Overwrites four bytes with the value, lowest byte first, as the size fields of a wave file are
// stored.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(WavTest, ReadsWhatItWritesAndSkipsUnknownChunks) {
  const engine::WavData stereo = Stereo();
  engine::WavData read = engine::DecodeWav(engine::EncodeWav(stereo));
  EXPECT_EQ(read.sampleRate, 11025);
  EXPECT_EQ(read.channels, 2);
  EXPECT_EQ(read.samples, stereo.samples);
  EXPECT_EQ(read.frames(), 3u);

  // A three-byte "LIST" chunk (padded to four) between the format and the data.
  std::vector<uint8_t> bytes = engine::EncodeWav({22050, 1, {7, -7}});
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Byte 36 is where the data chunk starts: 12 bytes of file header and 24 of format chunk come
  // before it.
  bytes.insert(bytes.begin() + 36, list.begin(), list.end());
  // The size at byte 4 counts everything after the first 8 bytes, so it has to grow with the
  // inserted chunk.
  Put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
  read = engine::DecodeWav(bytes);
  EXPECT_EQ(read.channels, 1);
  EXPECT_EQ(read.samples, (std::vector<int16_t>{7, -7}));
}

TEST(WavTest, RejectsFilesItCannotReadWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* message;
  };
  // Offsets into the header: 20 is the format code, 22 the channel count, 34 the bits per sample,
  // 36 the data chunk's name and 40 its length. A length of 11 is no multiple of the 4-byte stereo
  // frame.
  const Case cases[] = {
      {"cut inside the samples", [](auto& b) { b.resize(b.size() - 4); },
       "truncated: the data chunk"},
      {"cut inside the header", [](auto& b) { b.resize(20); }, "truncated"},
      {"not a wave file", [](auto& b) { b[0] = 'X'; }, "not a wave file"},
      {"8-bit samples", [](auto& b) { b[34] = 8; }, "8-bit"},
      {"three channels", [](auto& b) { b[22] = 3; }, "channel count 3"},
      {"compressed", [](auto& b) { b[20] = 2; }, "only PCM"},
      {"no data chunk", [](auto& b) { b[36] = 'x'; }, "no data chunk"},
      {"odd data length", [](auto& b) { Put32(b, 40, 11); }, "inside a sample frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = engine::EncodeWav(Stereo());
    c.spoil(bytes);
    try {
      engine::DecodeWav(bytes);
      ADD_FAILURE() << "read without complaint";
    } catch (const engine::WavError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(WavTest, TheContentLoaderOfWaveFilesReportsATruncatedFile) {
  engine::TypeRegistry registry;
  engine::RegisterAudioTypes(registry);
  const auto* loader = registry.FindFileLoader(".wav");
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->type, &engine::TypeOf<engine::AudioClip>());

  const auto dir = std::filesystem::temp_directory_path();
  const auto good = dir / "fallline_wav_test_good.wav";
  const auto cut = dir / "fallline_wav_test_cut.wav";
  std::vector<uint8_t> bytes = engine::EncodeWav({22050, 1, std::vector<int16_t>(2205, 100)});
  engine::WriteWavFile(good, {22050, 1, std::vector<int16_t>(2205, 100)});
  // Half of 4454 bytes is 2227; without the 44 of the header that leaves the 2183 named in the
  // message below. The temporary stream closes the file at the end of the statement, before it is
  // loaded.
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size() / 2));

  const auto clip = loader->load(good);
  ASSERT_NE(dynamic_cast<engine::AudioClip*>(clip.get()), nullptr);
  EXPECT_FLOAT_EQ(static_cast<engine::AudioClip&>(*clip).length(), 0.1f);
  EXPECT_THROW(
      {
        try {
          loader->load(cut);
        } catch (const engine::WavError& error) {
          EXPECT_STREQ(error.what(),
                       "truncated: the data chunk declares 4410 bytes, the file holds 2183");
          // Thrown on so that EXPECT_THROW sees it; the catch is only there to compare the text.
          throw;
        }
      },
      engine::WavError);
  std::filesystem::remove(good);
  std::filesystem::remove(cut);
}

}  // namespace
