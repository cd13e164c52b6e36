#pragma once

#include <filesystem>

namespace engine {

// The program's folder in the user's cache: $XDG_CACHE_HOME/fallline, else
// ~/.cache/fallline; empty when neither is known. What is kept there can always be made
// again.
std::filesystem::path UserCacheFolder();

}  // namespace engine
