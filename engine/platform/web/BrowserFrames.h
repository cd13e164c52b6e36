#pragma once

#include <functional>

namespace engine {

class Store;

// Frames in the browser: the page's animation frames call `frame` with the real seconds
// since the previous one (1/60 for the first), from the next frame on. This returns at once;
// the program's main then returns while the page keeps running. `frame` returns false to
// stop the frames.
void RunBrowserFrames(std::function<bool(float realStep)> frame);

// The store the page keeps in IndexedDB (its file lives in the page's /save folder, loaded
// from IndexedDB before main starts). After a frame in which a change was committed the
// folder is copied to IndexedDB; when the page is hidden the store is flushed and copied at
// once, so progress survives closing the tab.
void KeepStoreInBrowser(Store* store);

}  // namespace engine
