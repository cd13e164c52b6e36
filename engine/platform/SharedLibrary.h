#pragma once

#include <mutex>
#include <string>

namespace engine {

// A shared library opened on first use. The window and sound libraries (and everything
// they pull in) cost a headless run several megabytes and milliseconds at start-up for
// nothing; their functions are reached through small forwarders that open the library the
// first time one of them is called.
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* file) : file_(file) {}
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The function of that name, or null when the library or the name is missing.
  template <class Function>
  Function Find(const char* name) {
    return reinterpret_cast<Function>(FindSymbol(name));
  }
  // Why the library did not open; empty when it did (or was not asked to yet).
  const std::string& error() const { return error_; }

 private:
  void* FindSymbol(const char* name);

  const char* file_;
  std::once_flag opened_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace engine

// The body of a forwarder: the library's own function, found once, called with the
// arguments; `missing` is returned when the library cannot be opened.
#define FALLLINE_FORWARD(library, name, missing, ...)                         \
  static const auto forwarded = (library).Find<decltype(&name)>(#name);      \
  if (!forwarded) return missing;                                            \
  return forwarded(__VA_ARGS__)
