/*
 * Keeps named binaries in a map and mirrors them to one file. The constructor fills the map from
 * the file only when the whole of it parses under the given key; Find and Put then work in memory
 * until Save writes everything back. SerialiseProgramBinaries and ParseProgramBinaries must agree
 * on the layout: magic, key, entry count, then for each entry the name's length and text, the
 * format, the size and the bytes. There is no locking.
 */
#include "engine/render/gl/ProgramBinaries.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace engine::detail {

namespace {

constexpr char kMagic[8] = {'F', 'L', 'P', 'R', 'O', 'G', '1', '\n'};
// A program's binary is a few kilobytes; anything past this is not one of ours.
constexpr uint32_t kMaxProgramBytes = 16u << 20;

// Numbers are little-endian, of the width of their type.
template <typename Bits>
void Put(std::vector<uint8_t>& out, Bits v) {
  // Shifting makes the order independent of the machine: 0x0102 as a uint32_t is written 02 01 00
  // 00.
  for (size_t i = 0; i < sizeof(Bits); ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A cursor over the bytes. `at` never passes the end, and a failed read leaves it where it was.
struct Reader {
  std::span<const uint8_t> bytes;
  size_t at = 0;

  bool Take(size_t n, std::span<const uint8_t>& out) {
    // Comparing with what remains, rather than adding n to `at`, cannot overflow on a huge length.
    if (bytes.size() - at < n) return false;
    out = bytes.subspan(at, n);
    at += n;
    return true;
  }
  template <typename Bits>
  bool Get(Bits& v) {
    std::span<const uint8_t> b;
    if (!Take(sizeof(Bits), b)) return false;
    v = 0;
    for (size_t i = 0; i < sizeof(Bits); ++i) v |= static_cast<Bits>(b[i]) << (8 * i);
    return true;
  }
};

}  // namespace

std::vector<uint8_t> SerialiseProgramBinaries(uint64_t key, const ProgramBinaryMap& programs) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  Put<uint64_t>(out, key);
  Put<uint32_t>(out, static_cast<uint32_t>(programs.size()));
  for (const auto& [name, binary] : programs) {
    Put<uint32_t>(out, static_cast<uint32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    Put<uint32_t>(out, binary.format);
    Put<uint32_t>(out, static_cast<uint32_t>(binary.bytes.size()));
    out.insert(out.end(), binary.bytes.begin(), binary.bytes.end());
  }
  return out;
}

// One bad entry rejects the whole file, so callers never see part of it. If a name occurs twice,
// the later entry wins.
std::optional<ProgramBinaryMap> ParseProgramBinaries(std::span<const uint8_t> bytes, uint64_t key) {
  Reader in{bytes};
  std::span<const uint8_t> magic;
  uint64_t fileKey = 0;
  uint32_t count = 0;
  if (!in.Take(sizeof kMagic, magic) || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0 ||
      !in.Get(fileKey) || fileKey != key || !in.Get(count))
    return std::nullopt;
  ProgramBinaryMap programs;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t nameSize = 0, size = 0;
    ProgramBinary binary;
    std::span<const uint8_t> name, data;
    if (!in.Get(nameSize) || !in.Take(nameSize, name) || !in.Get(binary.format) || !in.Get(size) ||
        size > kMaxProgramBytes || !in.Take(size, data))
      return std::nullopt;
    binary.bytes.assign(data.begin(), data.end());
    programs[std::string(name.begin(), name.end())] = std::move(binary);
  }
  // Bytes left over after the last entry also mean this is not a file written here.
  if (in.at != bytes.size()) return std::nullopt;
  return programs;
}

ProgramBinaries::ProgramBinaries(std::filesystem::path file, uint64_t key)
    : file_(std::move(file)), key_(key) {
  if (file_.empty()) return;
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (std::optional<ProgramBinaryMap> read = ParseProgramBinaries(bytes, key_))
    programs_ = std::move(*read);
}

// The pointer leads into the map: a Put under the same name changes what it points to.
const ProgramBinary* ProgramBinaries::Find(const std::string& name) const {
  const auto found = programs_.find(name);
  return found == programs_.end() ? nullptr : &found->second;
}

void ProgramBinaries::Put(const std::string& name, ProgramBinary binary) {
  if (file_.empty()) return;
  programs_[name] = std::move(binary);
  changed_ = true;
}

void ProgramBinaries::Save() {
  if (!changed_ || file_.empty()) return;
  // Cleared before writing, so a failed save is not tried again until another Put.
  changed_ = false;
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  // Beside the file, named for this process, so that two runs never write the same one.
  std::filesystem::path temporary = file_;
  // For a file "programs" and process 42 this gives "programs.42". Being in the same directory, it
  // is on the same file system, which rename needs.
  temporary += ".";
  temporary += std::to_string(::getpid());
  const std::vector<uint8_t> bytes = SerialiseProgramBinaries(key_, programs_);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::filesystem::rename(temporary, file_, error);
  if (error) std::filesystem::remove(temporary, error);
}

}  // namespace engine::detail
