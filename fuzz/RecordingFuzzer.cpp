// Fuzzes the readers of recorded runs: any bytes given to --replay either read back as a
// recording or are refused with the one-line RecordingError, and any bytes in a level's
// best-run slot of the store either decode as a best run or are ignored.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/platform/FrameRecording.h"
#include "fuzz/InputErrors.h"
#include "game/core/data/BestRun.h"

namespace {

[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void ReadRecording(std::string_view bytes) {
  fallline::fuzz::ExpectOnlyInputErrors([&] {
    engine::RecordedFrames recording = engine::RecordedFrames::Parse(bytes, "fuzz.run");
    // An accepted recording plays to its end, one frame at a time.
    engine::FrameInput frame;
    size_t played = 0;
    while (!recording.atEnd()) {
      recording.ReadFrame(frame);
      if (++played > recording.frames().size()) Broken("a recording played past its frames");
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadRecording(bytes);
  if (const auto best = Kestrel::Core::Data::BestRun::Decode(bytes)) ReadRecording(best->recording);
  return 0;
}
