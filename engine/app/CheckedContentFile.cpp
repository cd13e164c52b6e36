/*
 * Remembers, in a short text file, which content fingerprints this build has already checked.
 * Knows compares whole lines with the one LineFor builds; Remember rereads the file, appends that
 * line and replaces the file. No lines are held in memory between calls, and with an empty path or
 * build id neither call touches the disk.
 */
#include "engine/app/CheckedContentFile.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <elf.h>
#include <link.h>
#endif

#include "engine/app/CacheFolder.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr size_t kKeptLines = 32;  // content versions remembered, newest last

fs::path DefaultFile() {
  const fs::path folder = UserCacheFolder();
  return folder.empty() ? folder : folder / "checked-content";
}

// A file that is missing or cannot be opened gives no lines, the same as an empty one.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

CheckedContentFile::CheckedContentFile(fs::path file, std::string build)
    : file_(file.empty() ? DefaultFile() : std::move(file)),
      build_(build.empty() ? ProgramBuildId() : std::move(build)) {}

std::string CheckedContentFile::LineFor(uint64_t fingerprint) const {
  return fmt::format("{} {:016x}", build_, fingerprint);
}

bool CheckedContentFile::Knows(uint64_t fingerprint) {
  if (file_.empty() || build_.empty()) return false;
  const std::string wanted = LineFor(fingerprint);
  for (const std::string& line : ReadLines(file_))
    if (line == wanted) return true;
  return false;
}

void CheckedContentFile::Remember(uint64_t fingerprint) {
  if (file_.empty() || build_.empty()) return;
  std::vector<std::string> lines = ReadLines(file_);
  lines.push_back(LineFor(fingerprint));
  // Drops from the front, where the oldest are: with 33 lines one goes and 32 stay.
  if (lines.size() > kKeptLines) lines.erase(lines.begin(), lines.end() - kKeptLines);
  // Written beside and renamed over, so that a reader never sees half a file.
  std::error_code error;
  // A failure here is not tested: the stream below then cannot open, and the call gives up.
  fs::create_directories(file_.parent_path(), error);
  fs::path temporary = file_;
  // The process id keeps two running programs from writing the same temporary file.
  temporary += fmt::format(".{}", static_cast<long>(::getpid()));
  {
    // The inner scope closes the stream, and so flushes it, before the rename.
    std::ofstream out(temporary, std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    if (!out) {
      fs::remove(temporary, error);
      return;
    }
  }
  fs::rename(temporary, file_, error);
  if (error) fs::remove(temporary, error);
}

std::string CheckedContentFile::ProgramBuildId() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  std::string id;
  // The first object dl_iterate_phdr reports is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto& out = *static_cast<std::string*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_NOTE) continue;
          // p_vaddr is relative to the load base, so dlpi_addr is added to get the address in
          // memory.
          const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
          const unsigned char* end = at + segment.p_memsz;
          while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const unsigned char* name = at + sizeof note;
            // Name and descriptor are each padded to 4 bytes: a length of 5 takes (5 + 3) & ~3 =
            // 8.
            const unsigned char* desc = name + ((note.n_namesz + 3) & ~3u);
            // The name length of 4 counts the terminating null, which memcmp compares too.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(name, "GNU", 4) == 0 && desc + note.n_descsz <= end) {
              for (unsigned k = 0; k < note.n_descsz; ++k) out += fmt::format("{:02x}", desc[k]);
              return 1;
            }
            at = desc + ((note.n_descsz + 3) & ~3u);
          }
        }
        return 1;  // only the program
      },
      &id);
  return id;
#endif
}

}  // namespace engine
