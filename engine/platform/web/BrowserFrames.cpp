#include "engine/platform/web/BrowserFrames.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <utility>

#include "engine/store/Store.h"

namespace engine {

namespace {

struct BrowserLoop {
  std::function<bool(float)> frame;
  double last = 0.0;  // milliseconds, the page's clock
  Store* store = nullptr;
  uint64_t persistedChanges = 0;
};

BrowserLoop& Loop() {
  static BrowserLoop loop;
  return loop;
}

// The page's glue (fallline-page.js) copies the save folder to IndexedDB; it runs one copy
// at a time and repeats once when asked again meanwhile.
EM_JS(void, PersistSaveFolder, (), { Module.falllinePersist(); });

void PersistIfChanged(BrowserLoop& loop) {
  if (!loop.store || loop.store->changes() == loop.persistedChanges) return;
  loop.persistedChanges = loop.store->changes();
  PersistSaveFolder();
}

void OneFrame(void* data) {
  BrowserLoop& loop = *static_cast<BrowserLoop*>(data);
  const double now = emscripten_get_now();
  const float step =
      loop.last == 0.0 ? 1.0f / 60.0f : static_cast<float>((now - loop.last) / 1000.0);
  loop.last = now;
  const bool more = loop.frame(step);
  PersistIfChanged(loop);
  if (!more) emscripten_cancel_main_loop();
}

}  // namespace

void RunBrowserFrames(std::function<bool(float realStep)> frame) {
  BrowserLoop& loop = Loop();
  loop.frame = std::move(frame);
  // 0 frames per second: the browser's animation frames; no simulated endless loop, since
  // the run lives on the heap and main may return.
  emscripten_set_main_loop_arg(OneFrame, &loop, 0, false);
}

void KeepStoreInBrowser(Store* store) {
  BrowserLoop& loop = Loop();
  loop.store = store;
  loop.persistedChanges = store ? store->changes() : 0;
}

}  // namespace engine

// The page was hidden (closed, switched away from): everything goes to IndexedDB now.
extern "C" EMSCRIPTEN_KEEPALIVE void fallline_web_page_hidden() {
  engine::BrowserLoop& loop = engine::Loop();
  if (!loop.store) return;
  loop.store->Flush();
  loop.persistedChanges = loop.store->changes();
  engine::PersistSaveFolder();
}
