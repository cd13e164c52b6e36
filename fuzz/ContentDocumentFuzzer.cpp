// Fuzzes one scene document with every content type the program registers, built by the
// loader of the bundled content (so it may use its templates and assets): it is refused
// with the one-line ContentError, leaving nothing behind, or it loads as the first scene of
// a fresh headless engine of the program and runs for a few frames.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/ContentLibrary.h"
#include "engine/core/Scene.h"
#include "fuzz/InputErrors.h"
#include "fuzz/ProgramTypes.h"

namespace {

constexpr int kFrames = 3;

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

// The fuzzed document as the only scene there is.
class DocumentSource : public engine::SceneSource {
 public:
  DocumentSource(engine::ContentLibrary& library, std::string_view text)
      : library_(library), text_(text) {}
  std::vector<std::string> SceneNames() const override { return {"Fuzz"}; }
  std::vector<engine::SceneObject*> BuildScene(std::string_view, engine::Scene& scene) override {
    return library_.BuildFromText("fuzz.json", text_, scene);
  }

 private:
  engine::ContentLibrary& library_;
  std::string_view text_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& setup = TheSetup();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    engine::Scene scratch(*setup.program.engine, "fuzz", -1);
    bool built = false;
    fallline::fuzz::ExpectOnlyInputErrors([&] {
      setup.library->BuildFromText("fuzz.json", text, scratch);
      built = true;
    });
    if (!built) {
      if (!scratch.roots().empty()) {
        std::fprintf(stderr, "fuzz: a refused document left %zu objects behind\n",
                     scratch.roots().size());
        std::abort();
      }
      return 0;
    }
  }
  // Accepted: it must also run, as the program's first scene would.
  const fallline::fuzz::ProgramTypes run;
  DocumentSource source(*setup.library, text);
  run.engine->SetSceneSource(&source);
  fallline::fuzz::ExpectOnlyInputErrors([&] {
    run.engine->LoadSceneNow("Fuzz");
    for (int frame = 0; frame < kFrames; ++frame) run.engine->Tick(1.0f / 60.0f);
  });
  return 0;
}
