/*
 * Turns the frames of a run into a compact byte string and back again. The writer puts the
 * starting state down as text, then each written frame as a tag byte followed by the fields that
 * differ from what the reader can work out by itself. Both sides therefore keep the same running
 * state, the last step and size, the clock and the last positions of the low-numbered pointers,
 * and must update it at the same points and in the same order. A change to one side needs the same
 * change to the other, or later frames are misread.
 */
#include "engine/platform/FrameRecording.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <system_error>
#include <type_traits>

#include "engine/core/BitCast.h"
#include "engine/core/Varint.h"

namespace engine {

namespace {

constexpr std::string_view kMagic = "fallline-run";
// The reader accepts this number alone, so a change to the layout of the records needs a new one.
constexpr int kFormat = 1;

// Frame record flags. A quiet frame (the last one's step and size, nothing else) is only
// counted: the next record begins with how many came before it.
constexpr uint8_t kHasStep = 0x01;
constexpr uint8_t kHasSize = 0x02;
constexpr uint8_t kQuit = 0x04;
constexpr uint8_t kFocusLost = 0x08;
constexpr uint8_t kFocusGained = 0x10;
constexpr uint8_t kHasEvents = 0x20;  // a count of events follows
constexpr uint8_t kOneEvent = 0x40;   // one event, without a count
constexpr uint8_t kAfterQuiet = 0x80;  // a count of quiet frames before this one comes first

// Event head: the type in the low bits, then what is left out because it is as expected.
constexpr uint8_t kTypeMask = 0x0f;
constexpr uint8_t kAtClock = 0x10;  // the time is the engine's clock at the frame
// A pointer's move is written as the difference of the float's bits from where it was
// last: a few pixels are two or three bytes.
constexpr uint8_t kSameX = 0x20;  // x as the pointer's last (0 for other events)
constexpr uint8_t kSameY = 0x40;
constexpr uint8_t kMore = 0x80;  // a second byte says which other fields follow
constexpr uint8_t kHasId = 0x01;
constexpr uint8_t kHasKey = 0x02;
constexpr uint8_t kHasControl = 0x04;
constexpr uint8_t kHasValue = 0x08;
constexpr uint8_t kHasTarget = 0x10;
// Both sides must agree on this, and lastPointer_ in FrameWriter has the same length; an id of 16
// or more is written against zero.
constexpr size_t kTrackedPointers = 16;

template <typename Bits>
void PutBits(std::string& out, Bits bits) {
  // Low byte first whatever the machine's own order, as RawBits reads it: 1.0f, bits 0x3f800000,
  // becomes 00 00 80 3f.
  for (size_t i = 0; i < sizeof(Bits); ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

// Compares bits, since == would take -0 for 0 and lose the sign, and would find a NaN different
// from itself.
bool SameFloat(float a, float b) {
  return engine::BitCast<uint32_t>(a) == engine::BitCast<uint32_t>(b);
}

bool IsPointerMove(InputType type) {
  return type == InputType::PointerDown || type == InputType::PointerUp || type == InputType::Drag;
}

// Appends a number with the fewest digits that read back exactly.
template <typename Number>
void AppendNumber(std::string& line, Number value) {
  fmt::format_to(std::back_inserter(line), "{}", value);
}

// Reads all of `word` as a number, as std::from_chars does. Older standard libraries have
// no floating-point from_chars; strtod reads the same numbers there (the program never
// changes the C locale).
template <typename Number>
bool ParseNumber(std::string_view word, Number& value) {
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<Number>) {
    const std::string text(word);
    // strtod would also skip leading spaces and take a plus sign or hexadecimal, which from_chars
    // refuses, so such words are turned away first.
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
    // from_chars stops at the first character it cannot use, so the end is compared too: "60x"
    // reads 60 but is refused.
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
  }
}

// The binary part, read byte by byte; every read past the end is an error.
class ByteReader {
 public:
  // Starts at `offset`, the end of the text part, so errors count bytes from the start of the
  // whole recording. The name and bytes are only viewed and must outlive the reader.
  ByteReader(std::string_view name, std::string_view bytes, size_t offset)
      : name_(name), bytes_(bytes), at_(offset) {}

  bool atEnd() const { return at_ >= bytes_.size(); }

  uint8_t Byte() {
    if (atEnd()) Fail("the recording ends inside a frame");
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  // Seven bits a byte, lowest first, the high bit saying that more follow: 0xac 0x02 is 44 + 2 *
  // 128 = 300. Ten bytes with that bit still set are an error.
  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t byte = Byte();
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    Fail("a number runs on too long");
  }
  // The lowest bit carries the sign, so small numbers of either sign stay short: raw 0, 1, 2, 3
  // give 0, -1, 1, -2.
  int64_t Signed() {
    const uint64_t raw = Varint();
    return static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
  }
  int Int(std::string_view what) {
    const int64_t value = Signed();
    if (value < INT32_MIN || value > INT32_MAX) Fail(fmt::format("{} out of range", what));
    return static_cast<int>(value);
  }
  template <typename Bits>
  Bits RawBits() {
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(Bits); ++i) bits |= static_cast<Bits>(Byte()) << (8 * i);
    return bits;
  }
  float Float() { return engine::BitCast<float>(RawBits<uint32_t>()); }
  // A float written as its bits' difference from `from`.
  float Apart(float from) {
    const int64_t bits = static_cast<int64_t>(engine::BitCast<uint32_t>(from)) + Signed();
    if (bits < 0 || bits > UINT32_MAX) Fail("a position out of range");
    return engine::BitCast<float>(static_cast<uint32_t>(bits));
  }
  double Double() { return engine::BitCast<double>(RawBits<uint64_t>()); }
  std::string Text(std::string_view what) {
    const uint64_t length = Varint();
    // Compared with what is left rather than by adding to at_, where a huge length could wrap
    // around and pass.
    if (length > bytes_.size() - at_) Fail(fmt::format("{} runs past the end", what));
    std::string text(bytes_.substr(at_, length));
    at_ += length;
    return text;
  }

  [[noreturn]] void Fail(std::string_view what) const {
    throw RecordingError(fmt::format("{}: byte {}: {}", name_, at_, what));
  }

 private:
  std::string_view name_;
  std::string_view bytes_;
  size_t at_;
};

// The texts go in as they are, so none may contain a line break, where the reader ends a line.
void WriteStart(std::string& out, const RunStart& start) {
  fmt::format_to(std::back_inserter(out), "{} {}\nversion {}\ncontent {}\nseed {}\nfps {}\n",
                 kMagic, kFormat, start.version, start.content, start.seed, start.fps);
  fmt::format_to(std::back_inserter(out), "scene {}\nclock {} {} {} {}\n", start.scene,
                 start.unscaledTime, start.scaledTime, start.accumulator, start.timeScale);
  // The value comes first because the key is the rest of the line and may contain spaces.
  for (const auto& [key, value] : start.store)
    fmt::format_to(std::back_inserter(out), "store {} {}\n", value, key);
  out += "frames\n";
}

// Reads the text lines up to "frames"; returns where the binary part begins.
size_t ReadStart(std::string_view bytes, std::string_view name, RunStart& start) {
  size_t at = 0;
  size_t lineNumber = 0;
  auto fail = [&](std::string_view what) {
    throw RecordingError(fmt::format("{}:{}: {}", name, lineNumber, what));
  };
  // Leaves `at` just past the line break, so that after the "frames" line it is the offset of the
  // first binary byte.
  auto nextLine = [&]() -> std::string_view {
    ++lineNumber;
    const size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) fail("the recording ends before its frames");
    const std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    return line;
  };
  auto split = [](std::string_view& rest) {
    const size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
  };
  auto number = [&](std::string_view& rest, auto& value, std::string_view what) {
    const std::string_view word = split(rest);
    if (!ParseNumber(word, value)) fail(fmt::format("expected {}, found \"{}\"", what, word));
  };

  // Checked before any line is taken, so that a foreign file without line breaks is reported as no
  // recording rather than as one cut short.
  if (!bytes.starts_with(kMagic)) {
    lineNumber = 1;
    fail(fmt::format("not a recording of a run (expected \"{} {}\")", kMagic, kFormat));
  }
  std::string_view rest = nextLine();
  split(rest);
  int format = 0;
  number(rest, format, "the format number");
  if (format != kFormat)
    fail(fmt::format("recorded in format {}; this program reads format {}", format, kFormat));

  // The lines may come in any order. A missing one leaves the default in RunStart, a repeated one
  // replaces the value before it, and store lines add up.
  for (;;) {
    rest = nextLine();
    const std::string_view word = split(rest);
    if (word == "frames") {
      if (!rest.empty()) fail("unexpected text after \"frames\"");
      return at;
    }
    if (word == "version") {
      start.version = rest;
    } else if (word == "content") {
      start.content = rest;
    } else if (word == "scene") {
      start.scene = rest;
    } else if (word == "seed") {
      number(rest, start.seed, "the seed");
    } else if (word == "fps") {
      number(rest, start.fps, "the frame rate");
    } else if (word == "clock") {
      number(rest, start.unscaledTime, "the unscaled time");
      number(rest, start.scaledTime, "the scaled time");
      number(rest, start.accumulator, "the physics time not stepped");
      number(rest, start.timeScale, "the time scale");
    } else if (word == "store") {
      int32_t value = 0;
      number(rest, value, "a stored integer");
      start.store.emplace_back(std::string(rest), value);
      continue;
    } else {
      fail(fmt::format("unknown line \"{}\"", word));
    }
    if (word != "version" && word != "content" && word != "scene" && !rest.empty())
      fail(fmt::format("unexpected \"{}\" at the end of the line", rest));
  }
}

}  // namespace

// The clock begins at the recorded start time, as the reader's does, so that event times can be
// compared with it.
FrameWriter::FrameWriter(const RunStart& start, size_t reserveBytes) : clock_(start.unscaledTime) {
  data_.reserve(reserveBytes);
  WriteStart(data_, start);
}

// The difference of two floats' bits, and back.
int64_t BitsApart(float value, float from) {
  // Widened first, since the difference of two 32-bit patterns can need 33 bits. From 100.0f to
  // 101.0f it is 0x42ca0000 - 0x42c80000 = 131072, three bytes once written.
  return static_cast<int64_t>(engine::BitCast<uint32_t>(value)) -
         static_cast<int64_t>(engine::BitCast<uint32_t>(from));
}

// The record's order is tag, quiet count, step, size, event count, events. A first frame of 1280
// by 720 without events takes nine bytes: the tag 0x03, four for the step and two for each
// dimension.
void FrameWriter::Write(const FrameInput& frame) {
  ++frames_;
  // Has to run before a quiet frame returns below, because quiet frames move the clock too.
  clock_ += frame.step();  // as the engine's clock adds it
  const bool sameStep = SameFloat(frame.realStep, lastStep_);
  const bool sameSize = frame.drawableSize == lastSize_;
  if (frame.events.empty() && !frame.quit && frame.focus == FocusChange::None && sameStep &&
      sameSize) {
    ++pendingRun_;
    return;
  }
  uint8_t tag = pendingRun_ > 0 ? kAfterQuiet : 0;
  if (!sameStep) tag |= kHasStep;
  if (!sameSize) tag |= kHasSize;
  if (frame.quit) tag |= kQuit;
  if (frame.focus == FocusChange::Lost) tag |= kFocusLost;
  if (frame.focus == FocusChange::Gained) tag |= kFocusGained;
  if (frame.events.size() == 1) tag |= kOneEvent;
  if (frame.events.size() > 1) tag |= kHasEvents;
  data_.push_back(static_cast<char>(tag));
  if (pendingRun_ > 0) PutVarint(data_, std::exchange(pendingRun_, 0));
  if (!sameStep) PutBits(data_, engine::BitCast<uint32_t>(frame.realStep));
  if (!sameSize) {
    PutSigned(data_, frame.drawableSize.x);
    PutSigned(data_, frame.drawableSize.y);
  }
  lastStep_ = frame.realStep;
  lastSize_ = frame.drawableSize;
  if (frame.events.empty()) return;
  if (frame.events.size() > 1) PutVarint(data_, frame.events.size());

  for (const InputEvent& event : frame.events) {
    // Only ids 0 to 15 have a remembered position. The device pointers 1000 and 1001 are past the
    // table, so their positions are written against zero.
    const bool tracked = IsPointerMove(event.type) && event.id >= 0 &&
                         static_cast<size_t>(event.id) < kTrackedPointers;
    const glm::vec2 expected = tracked ? lastPointer_[event.id] : glm::vec2(0.0f);
    uint8_t more = 0;
    if (event.id != 0) more |= kHasId;
    if (event.key != Key::Unknown) more |= kHasKey;
    if (event.control != 0) more |= kHasControl;
    if (!SameFloat(event.value, 0.0f)) more |= kHasValue;
    if (!event.target.empty()) more |= kHasTarget;
    // Bits again, because the reader puts its own clock in place of the time and has to give
    // exactly the recorded one.
    const bool atClock = engine::BitCast<uint64_t>(event.time) == engine::BitCast<uint64_t>(clock_);
    const bool sameX = SameFloat(event.position.x, expected.x);
    const bool sameY = SameFloat(event.position.y, expected.y);
    uint8_t head = static_cast<uint8_t>(event.type) & kTypeMask;
    if (atClock) head |= kAtClock;
    if (sameX) head |= kSameX;
    if (sameY) head |= kSameY;
    if (more != 0) head |= kMore;
    data_.push_back(static_cast<char>(head));
    if (more != 0) data_.push_back(static_cast<char>(more));
    if (more & kHasId) PutSigned(data_, event.id);
    if (!atClock) PutBits(data_, engine::BitCast<uint64_t>(event.time));
    if (!sameX) PutSigned(data_, BitsApart(event.position.x, expected.x));
    if (!sameY) PutSigned(data_, BitsApart(event.position.y, expected.y));
    if (more & kHasKey) {
      // Keys go by name, so a recording still reads after the values of Key are renumbered.
      const std::string_view name = KeyName(event.key);
      PutVarint(data_, name.size());
      data_.append(name);
    }
    if (more & kHasControl) PutSigned(data_, event.control);
    if (more & kHasValue) PutBits(data_, engine::BitCast<uint32_t>(event.value));
    if (more & kHasTarget) {
      PutVarint(data_, event.target.size());
      data_.append(event.target);
    }
    // Done after the position is written, and in the reader after it is read; otherwise the
    // difference would be taken from the new place.
    if (tracked) lastPointer_[event.id] = event.position;
  }
}

std::string FrameWriter::bytes() const {
  std::string all = data_;
  // The quiet frames at the end: all but the last counted before it.
  if (pendingRun_ > 0) {
    // A record cannot be a count alone, so the last quiet frame is the record's own: three pending
    // frames give 0x80 and 2, read as two quiet frames and one with no changes.
    all.push_back(static_cast<char>(kAfterQuiet));
    PutVarint(all, pendingRun_ - 1);
  }
  return all;
}

RecordedFrames RecordedFrames::Read(std::istream& in, std::string_view name) {
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw RecordingError(fmt::format("{}: cannot be read", name));
  return Parse(bytes, name);
}

RecordedFrames RecordedFrames::Parse(std::string_view bytes, std::string_view name) {
  RecordedFrames recording;
  ByteReader in(name, bytes, ReadStart(bytes, name, recording.start_));
  double clock = recording.start_.unscaledTime;
  FrameInput last;
  glm::vec2 lastPointer[kTrackedPointers] = {};
  // About nine hours at 60 frames a second: a longer count is damage, not a run.
  constexpr uint64_t kMostFrames = uint64_t{1} << 21;
  while (!in.atEnd()) {
    const uint8_t tag = in.Byte();
    if (tag & kAfterQuiet) {
      const uint64_t count = in.Varint();
      // Tested before the loop, so that a damaged count does not fill the memory. The subtraction
      // cannot go below zero, as the list never grows past kMostFrames.
      if (count > kMostFrames - recording.frames_.size()) in.Fail("too many quiet frames");
      // Quiet frames repeat the step and size of the last frame, so one must exist. A count of 0
      // is ordinary: a single quiet frame at the end is written so.
      if (count > 0 && recording.frames_.empty()) in.Fail("quiet frames before the first frame");
      FrameInput quiet;
      quiet.realStep = last.realStep;
      quiet.drawableSize = last.drawableSize;
      for (uint64_t i = 0; i < count; ++i) {
        clock += quiet.step();
        recording.frames_.push_back(quiet);
      }
    }
    if (recording.frames_.size() >= kMostFrames) in.Fail("too many frames");
    if ((tag & kFocusLost) && (tag & kFocusGained)) in.Fail("focus both lost and gained");
    if ((tag & kOneEvent) && (tag & kHasEvents)) in.Fail("both one event and a count");
    FrameInput frame;
    frame.realStep = (tag & kHasStep) ? in.Float() : last.realStep;
    if (tag & kHasSize) {
      frame.drawableSize.x = in.Int("the drawable width");
      frame.drawableSize.y = in.Int("the drawable height");
    } else {
      frame.drawableSize = last.drawableSize;
    }
    if (recording.frames_.empty() && !(tag & kHasStep)) in.Fail("the first frame has no step");
    frame.quit = (tag & kQuit) != 0;
    if (tag & kFocusLost) frame.focus = FocusChange::Lost;
    if (tag & kFocusGained) frame.focus = FocusChange::Gained;
    // After the quiet frames and before the events, the writer's order, so kAtClock gives back the
    // same double.
    clock += frame.step();
    const uint64_t count = (tag & kHasEvents) ? in.Varint() : (tag & kOneEvent) ? 1 : 0;
    // An event takes at least one byte, so a larger count can only be damage.
    if (count > bytes.size()) in.Fail("more events than the recording has bytes");
    for (uint64_t i = 0; i < count; ++i) {
      InputEvent event;
      const uint8_t head = in.Byte();
      const uint8_t type = head & kTypeMask;
      if (type > static_cast<uint8_t>(InputType::Axis))
        in.Fail(fmt::format("unknown event type {}", type));
      event.type = static_cast<InputType>(type);
      const uint8_t more = (head & kMore) ? in.Byte() : 0;
      // An unknown field has an unknown length, so nothing after it could be read correctly.
      if (more & ~(kHasId | kHasKey | kHasControl | kHasValue | kHasTarget))
        in.Fail(fmt::format("unknown event fields {:#x}", more));
      if (more & kHasId) event.id = in.Int("the id");
      const bool tracked = IsPointerMove(event.type) && event.id >= 0 &&
                           static_cast<size_t>(event.id) < kTrackedPointers;
      const glm::vec2 expected = tracked ? lastPointer[event.id] : glm::vec2(0.0f);
      event.time = (head & kAtClock) ? clock : in.Double();
      event.position.x = (head & kSameX) ? expected.x : in.Apart(expected.x);
      event.position.y = (head & kSameY) ? expected.y : in.Apart(expected.y);
      if (more & kHasKey) {
        const std::string name = in.Text("a key's name");
        event.key = KeyFromName(name);
        if (event.key == Key::Unknown) in.Fail(fmt::format("unknown key \"{}\"", name));
      }
      if (more & kHasControl) event.control = in.Int("the control");
      if (more & kHasValue) event.value = in.Float();
      if (more & kHasTarget) event.target = in.Text("the target");
      if (tracked) lastPointer[event.id] = event.position;
      frame.events.push_back(std::move(event));
    }
    last.realStep = frame.realStep;
    last.drawableSize = frame.drawableSize;
    recording.frames_.push_back(std::move(frame));
  }
  return recording;
}

// Copies rather than moves, so frames() stays whole, and assign reuses the storage of the caller's
// list. Every field is replaced, so whatever the driver had put into the frame is dropped.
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
