// Fuzzes the input-script parser: any text either parses into events the driver can deliver
// or is refused with the one-line ScriptError.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/app/ScriptedInput.h"
#include "fuzz/InputErrors.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: an accepted script %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fallline::fuzz::ExpectOnlyInputErrors([&] {
    engine::ScriptedInput script = engine::ScriptedInput::Parse("fuzz.json", text);
    // What the parser promises of an accepted script: finite times that never decrease,
    // and every event delivered once its time has come.
    double last = -std::numeric_limits<double>::infinity();
    for (const engine::ScriptedInput::Event& event : script.events()) {
      if (!std::isfinite(event.time)) Broken("has an event at a time that is not finite");
      if (event.time < last) Broken("has times that decrease");
      last = event.time;
    }
    std::vector<engine::PointerEvent> delivered;
    script.Poll(last, delivered);
    if (delivered.size() != script.events().size()) Broken("kept events back past their time");
  });
  return 0;
}
