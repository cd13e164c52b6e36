#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, std::string text) {
  if (echo_) std::fprintf(stderr, "[%s] %s\n", ToString(level), text.c_str());
  lines_.push_back({level, std::move(text)});
}

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

}  // namespace engine
