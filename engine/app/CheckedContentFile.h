#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/content/ContentLibrary.h"

namespace engine {

// The content this build of the program has checked before, in a small file of the user's
// cache folder ($XDG_CACHE_HOME/fallline/checked-content, else ~/.cache/fallline/...): a
// start with the same content and the same program skips building every template and
// scene to check them (about half of a start's work). Each line is the program's build id
// and a content fingerprint; another build, or any changed file, is checked afresh. A file
// that cannot be read or written only means the check runs.
class CheckedContentFile : public ContentCheckMemory {
 public:
  // `file` empty: the default place; `build` empty: the running program's build id.
  explicit CheckedContentFile(std::filesystem::path file = {}, std::string build = {});

  bool Knows(uint64_t fingerprint) override;
  void Remember(uint64_t fingerprint) override;

  const std::filesystem::path& file() const { return file_; }

  // The running program's GNU build id in hex; empty when it has none.
  static std::string ProgramBuildId();

 private:
  std::string LineFor(uint64_t fingerprint) const;

  std::filesystem::path file_;
  std::string build_;
};

}  // namespace engine
