/*
 * Writes each line to the echo stream before storing it, because storing moves the text away;
 * std::endl flushes, so an echoed line is not left in a buffer.
 */
#include "engine/core/Log.h"

#include <ostream>

namespace engine {

void Log::Write(LogLevel level, std::string text) {
  if (echo_ && level >= echoMinimum_) *echo_ << '[' << ToString(level) << "] " << text << std::endl;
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
