#include "engine/platform/FrameRecording.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <system_error>
#include <type_traits>

namespace engine {

namespace {

constexpr std::string_view kHeader = "fallline-frames 1";

const char* FocusName(FocusChange focus) {
  switch (focus) {
    case FocusChange::Lost:
      return "lost";
    case FocusChange::Gained:
      return "gained";
    case FocusChange::None:
      break;
  }
  return "none";
}

// Appends a number with the fewest digits that read back exactly.
// fmt's shortest form has the same digits as std::to_chars on every standard library,
// including those without floating-point to_chars.
template <typename Number>
void AppendNumber(std::string& line, Number value) {
  char buffer[64];
  const auto result = fmt::format_to_n(buffer, sizeof(buffer), "{}", value);
  line.append(buffer, result.out);
}

// Reads all of `word` as a number, as std::from_chars does. Older standard libraries have
// no floating-point from_chars; strtod reads the same numbers there (the program never
// changes the C locale).
template <typename Number>
bool ParseNumber(std::string_view word, Number& value) {
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<Number>) {
    const std::string text(word);
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos ||
        text.front() == '+')
      return false;
    char* last = nullptr;
    if constexpr (std::is_same_v<Number, float>) {
      value = std::strtof(text.c_str(), &last);
    } else {
      value = static_cast<Number>(std::strtod(text.c_str(), &last));
    }
    return last == text.c_str() + text.size();
  } else
#endif
  {
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
  }
}

// Reads the space-separated fields of one line.
class LineReader {
 public:
  LineReader(std::string_view name, size_t lineNumber, std::string_view line)
      : name_(name), lineNumber_(lineNumber), rest_(line) {}

  std::string_view Word(std::string_view what) {
    if (rest_.empty()) Fail(fmt::format("missing {}", what));
    const size_t end = rest_.find(' ');
    const std::string_view word = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return word;
  }

  template <typename Number>
  Number Read(std::string_view what) {
    const std::string_view word = Word(what);
    Number value{};
    if (!ParseNumber(word, value))
      Fail(fmt::format("expected {}, found \"{}\"", what, word));
    return value;
  }

  // The last `length` characters of the line.
  std::string Rest(size_t length, std::string_view what) {
    if (rest_.size() != length)
      Fail(fmt::format("{} should be {} characters long, found {}", what, length, rest_.size()));
    std::string text(rest_);
    rest_ = {};
    return text;
  }

  void End() {
    if (!rest_.empty()) Fail(fmt::format("unexpected \"{}\" at the end of the line", rest_));
  }

  [[noreturn]] void Fail(std::string_view what) const {
    throw RecordingError(fmt::format("{}:{}: {}", name_, lineNumber_, what));
  }

 private:
  std::string_view name_;
  size_t lineNumber_;
  std::string_view rest_;
};

}  // namespace

FrameWriter::FrameWriter(std::ostream& out) : out_(out) {
  out_ << kHeader << '\n';
}

void FrameWriter::Write(const FrameInput& frame) {
  line_.assign("frame ");
  AppendNumber(line_, frame.realStep);
  line_ += ' ';
  AppendNumber(line_, frame.drawableSize.x);
  line_ += ' ';
  AppendNumber(line_, frame.drawableSize.y);
  line_ += frame.quit ? " 1 " : " 0 ";
  line_ += FocusName(frame.focus);
  line_ += ' ';
  AppendNumber(line_, frame.events.size());
  line_ += '\n';
  for (const InputEvent& event : frame.events) {
    line_ += "event ";
    line_ += InputTypeName(event.type);
    line_ += ' ';
    AppendNumber(line_, event.time);
    line_ += ' ';
    AppendNumber(line_, event.id);
    line_ += ' ';
    AppendNumber(line_, event.position.x);
    line_ += ' ';
    AppendNumber(line_, event.position.y);
    line_ += ' ';
    line_ += KeyName(event.key);
    line_ += ' ';
    AppendNumber(line_, event.control);
    line_ += ' ';
    AppendNumber(line_, event.value);
    line_ += ' ';
    AppendNumber(line_, event.target.size());
    line_ += ' ';
    line_ += event.target;
    line_ += '\n';
  }
  out_ << line_;
  ++frames_;
}

RecordedFrames RecordedFrames::Read(std::istream& in, std::string_view name) {
  RecordedFrames recording;
  std::string line;
  size_t lineNumber = 1;
  if (!std::getline(in, line) || line != kHeader)
    throw RecordingError(
        fmt::format("{}:1: not a frame recording (expected \"{}\")", name, kHeader));
  while (std::getline(in, line)) {
    ++lineNumber;
    LineReader frameLine(name, lineNumber, line);
    if (frameLine.Word("a frame") != "frame") frameLine.Fail("expected a frame line");
    FrameInput frame;
    frame.realStep = frameLine.Read<float>("the real step in seconds");
    frame.drawableSize.x = frameLine.Read<int>("the drawable width");
    frame.drawableSize.y = frameLine.Read<int>("the drawable height");
    const int quit = frameLine.Read<int>("quit (0 or 1)");
    if (quit != 0 && quit != 1) frameLine.Fail("quit should be 0 or 1");
    frame.quit = quit == 1;
    const std::string_view focus = frameLine.Word("the focus change");
    if (focus == "lost") {
      frame.focus = FocusChange::Lost;
    } else if (focus == "gained") {
      frame.focus = FocusChange::Gained;
    } else if (focus != "none") {
      frameLine.Fail(fmt::format("unknown focus change \"{}\"", focus));
    }
    const size_t count = frameLine.Read<size_t>("the number of events");
    frameLine.End();

    for (size_t i = 0; i < count; ++i) {
      ++lineNumber;
      if (!std::getline(in, line))
        throw RecordingError(
            fmt::format("{}:{}: the recording ends inside a frame's events", name, lineNumber));
      LineReader eventLine(name, lineNumber, line);
      if (eventLine.Word("an event") != "event") eventLine.Fail("expected an event line");
      InputEvent event;
      const std::string_view type = eventLine.Word("the event type");
      if (!InputTypeFromName(type, event.type))
        eventLine.Fail(fmt::format("unknown event type \"{}\"", type));
      event.time = eventLine.Read<double>("the time in seconds");
      event.id = eventLine.Read<int>("the id");
      event.position.x = eventLine.Read<float>("x");
      event.position.y = eventLine.Read<float>("y");
      const std::string_view key = eventLine.Word("the key");
      event.key = KeyFromName(key);
      if (event.key == Key::Unknown && key != KeyName(Key::Unknown))
        eventLine.Fail(fmt::format("unknown key \"{}\"", key));
      event.control = eventLine.Read<int>("the control");
      event.value = eventLine.Read<float>("the value");
      const size_t length = eventLine.Read<size_t>("the target's length");
      event.target = eventLine.Rest(length, "the target");
      frame.events.push_back(std::move(event));
    }
    recording.frames_.push_back(std::move(frame));
  }
  if (in.bad()) throw RecordingError(fmt::format("{}: cannot be read", name));
  return recording;
}

void RecordedFrames::ReadFrame(FrameInput& frame) {
  if (atEnd()) return;
  const FrameInput& recorded = frames_[next_++];
  frame.realStep = recorded.realStep;
  frame.events.assign(recorded.events.begin(), recorded.events.end());
  frame.drawableSize = recorded.drawableSize;
  frame.quit = recorded.quit;
  frame.focus = recorded.focus;
}

}  // namespace engine
