// Fuzzes the whole content loader: a copy of the bundled content with one file replaced
// loads, checks and builds every scene, or is refused with the one-line ContentError.
//
// An input is the content path of the file to replace, a newline, and the file's new bytes:
//   assets/game/player.json
//   {"type": "PlayerData", ...}
// A first line that names no file of the content picks one by its hash, so that mutated
// paths still land on real files.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "fuzz/InputErrors.h"
#include "fuzz/ProgramTypes.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

struct Setup {
  fallline::fuzz::ProgramTypes program;
  fs::path root;                               // this process's copy of the content
  std::vector<std::string> files;              // content paths, sorted
  std::map<std::string, std::string> originals;  // by content path
};

Setup& TheSetup() {
  // Kept for the whole process: libFuzzer ends it with exit(), which removes the copy.
  static Setup* setup = [] {
    auto* made = new Setup;
    made->root = fs::temp_directory_path() / ("fallline-fuzz-content-" + std::to_string(getpid()));
    fs::remove_all(made->root);
    fs::copy(FALLLINE_CONTENT_DIR, made->root, fs::copy_options::recursive);
    std::atexit([] { fs::remove_all(TheSetup().root); });
    for (const auto& entry : fs::recursive_directory_iterator(made->root)) {
      if (!entry.is_regular_file()) continue;
      const std::string path = fs::relative(entry.path(), made->root).generic_string();
      made->files.push_back(path);
      made->originals[path] = ReadAll(entry.path());
    }
    std::sort(made->files.begin(), made->files.end());
    return made;
  }();
  return *setup;
}

const std::string& PickFile(const Setup& setup, std::string_view named) {
  const auto it = std::find(setup.files.begin(), setup.files.end(), named);
  if (it != setup.files.end()) return *it;
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : named) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return setup.files[hash % setup.files.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& setup = TheSetup();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view named = newline == std::string_view::npos ? "" : input.substr(0, newline);
  const std::string_view bytes =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  const std::string& file = PickFile(setup, named);
  WriteAll(setup.root / file, bytes);
  fallline::fuzz::ExpectOnlyInputErrors(
      [&] { engine::ContentLibrary::Load(setup.root, setup.program.types); });
  WriteAll(setup.root / file, setup.originals.at(file));
  return 0;
}
