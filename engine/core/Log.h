#pragma once

#include <fmt/format.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// The engine's log: every line is kept in order so tests and the run report can read it
// back. A program run also echoes them to standard error as they happen, the information
// lines only when asked to.
class Log {
 public:
  void Write(LogLevel level, std::string text);

  void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
  void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
  void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }

  template <typename... Args>
  void Info(fmt::format_string<Args...> format, Args&&... args) {
    Info(fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Warning(fmt::format(format, std::forward<Args>(args)...));
  }
  template <typename... Args>
  void Error(fmt::format_string<Args...> format, Args&&... args) {
    Error(fmt::format(format, std::forward<Args>(args)...));
  }

  const std::vector<LogLine>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  // Lines at `minimum` or above are also written to `stream` ("[warning] text"); null: none.
  void SetEcho(std::ostream* stream, LogLevel minimum = LogLevel::Info) {
    echo_ = stream;
    echoMinimum_ = minimum;
  }

 private:
  std::vector<LogLine> lines_;
  std::ostream* echo_ = nullptr;
  LogLevel echoMinimum_ = LogLevel::Info;
};

const char* ToString(LogLevel level);

}  // namespace engine
