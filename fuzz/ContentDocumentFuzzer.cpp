// Fuzzes one scene or template document, built by the loader of the bundled content with
// every content type the program registers: it builds or is refused with the one-line
// ContentError, and nothing of a refused document stays behind.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Scene.h"
#include "fuzz/InputErrors.h"
#include "fuzz/ProgramTypes.h"

namespace {

struct Setup {
  fallline::fuzz::ProgramTypes program;
  std::unique_ptr<engine::ContentLibrary> library;
};

Setup& TheSetup() {
  // Kept for the whole process: libFuzzer ends it with exit().
  static Setup* setup = [] {
    auto* made = new Setup;
    made->library = engine::ContentLibrary::Load(FALLLINE_CONTENT_DIR, made->program.types);
    return made;
  }();
  return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& setup = TheSetup();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::Scene scratch(*setup.program.engine, "fuzz", -1);
  bool built = false;
  fallline::fuzz::ExpectOnlyInputErrors([&] {
    setup.library->BuildFromText("fuzz.json", text, scratch);
    built = true;
  });
  if (!built && !scratch.roots().empty()) {
    std::fprintf(stderr, "fuzz: a refused document left %zu objects behind\n",
                 scratch.roots().size());
    std::abort();
  }
  return 0;
}
