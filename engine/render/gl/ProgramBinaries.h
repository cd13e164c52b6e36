#pragma once

// Linked programs as the driver hands them out (glGetProgramBinary), kept in a small file
// so that a later start loads them instead of compiling GLSL again. Compiling is a good
// part of a start's work and leaves the driver's compiler state in memory for the whole
// run. The file holds one key, a fingerprint of the driver and of the shader sources: any
// other driver, version or source finds nothing in it and compiles afresh. A file that
// cannot be read or written only means the programs are compiled. The renderer keeps
// what it learnt of the driver beside them, as entries with no bytes under names no
// program has (a lower render scale that was slower, by window size).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::detail {

struct ProgramBinary {
  uint32_t format = 0;  // the driver's GLenum for the bytes
  std::vector<uint8_t> bytes;
};

using ProgramBinaryMap = std::map<std::string, ProgramBinary>;  // by program and variant

// The file's bytes for `key` and `programs`, and back: nothing when the bytes are not such
// a file, are cut short or hold another key.
std::vector<uint8_t> SerialiseProgramBinaries(uint64_t key, const ProgramBinaryMap& programs);
std::optional<ProgramBinaryMap> ParseProgramBinaries(std::span<const uint8_t> bytes, uint64_t key);

class ProgramBinaries {
 public:
  // No file: nothing is kept and nothing is found.
  ProgramBinaries() = default;
  ProgramBinaries(std::filesystem::path file, uint64_t key);

  const ProgramBinary* Find(const std::string& name) const;
  void Put(const std::string& name, ProgramBinary binary);
  // Writes the file when something was put since it was read (a whole new file, renamed
  // over the old one, so that another run never reads half of it).
  void Save();

 private:
  std::filesystem::path file_;
  uint64_t key_ = 0;
  ProgramBinaryMap programs_;
  bool changed_ = false;
};

}  // namespace engine::detail
