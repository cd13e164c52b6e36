/*
 * Picks a cache path from the environment and creates nothing on disk.
 */
#include "engine/app/CacheFolder.h"

#include <cstdlib>

namespace engine {

std::filesystem::path UserCacheFolder() {
  namespace fs = std::filesystem;
  // A relative or empty value falls through to HOME.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && fs::path(cache).is_absolute())
    return fs::path(cache) / "fallline";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".cache" / "fallline";
  return {};
}

}  // namespace engine
