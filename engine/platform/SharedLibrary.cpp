/*
 * Opens the library at the first lookup and keeps the handle, or the reason it failed, for every
 * later one.
 */
#include "engine/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace engine {

void* SharedLibrary::FindSymbol(const char* name) {
  // A failed open is not tried again.
  std::call_once(opened_, [this] {
    handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* why = dlerror();
      error_ = std::string(file_) + " could not be opened: " + (why ? why : "unknown error");
    }
  });
  return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace engine
