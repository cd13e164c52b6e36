/*
 * Turns a JSON script into a list of input events sorted by time and hands them out as the run's
 * clock reaches them. Load checks the file and passes its text to Parse, which validates each
 * entry before adding it and stops at the first problem with a ScriptError. A "key" entry becomes
 * two events, a press and a later release. Playback moves one cursor forward through the list,
 * shared by ReadFrame and TakeDue, so an event is given once and the list must stay sorted.
 */
#include "engine/app/ScriptedInput.h"
#include "engine/content/JsonSyntax.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace engine {

namespace {

using nlohmann::json;

// Used only in messages; a type added here also needs its own branch in Parse.
constexpr const char* kTypes = "down, up, drag, click, key, keydown, keyup";

// How long a "key" press holds its key when it names no time.
constexpr double kDefaultKeyHold = 0.1;  // seconds

// Events due at the frame whose clock is within this of their time are delivered with it:
// summed 32-bit frame steps land a hair either side of round times.
constexpr double kDueEpsilon = 1e-6;

[[noreturn]] void Fail(std::string_view file, const std::string& pointer, std::string_view what) {
  throw ScriptError(fmt::format("{}: {}: {}", file, pointer, what));
}

json ParseJson(std::string_view file, std::string_view text) {
  json document;
  const std::string problem = ParseJsonDocument(file, text, document);
  if (!problem.empty()) throw ScriptError(problem);
  return document;
}

// The check comes first because operator[] on a const json must not be used with a key that is
// absent. The returned reference points into `event`, so it lasts only as long as the document.
const json& Require(std::string_view file, const json& event, const std::string& pointer,
                    const char* key, std::string_view what) {
  if (!event.contains(key)) Fail(file, pointer + "/" + key, fmt::format("missing ({})", what));
  return event[key];
}

float Coordinate(std::string_view file, const json& value, const std::string& pointer) {
  // Far beyond any screen, yet well inside a 32-bit float.
  constexpr double kFarthest = 1e6;
  // The comparison is negated so that a NaN, which fails every ordering test, is refused as well.
  if (!value.is_number() || !(std::abs(value.get<double>()) <= kFarthest))
    Fail(file, pointer,
         fmt::format("expected a number of screen pixels (at most {} either way)", kFarthest));
  return value.get<float>();
}

}  // namespace

ScriptedInput ScriptedInput::Load(const std::filesystem::path& file) {
  std::error_code error;
  // Asked before opening, because on some platforms a folder opens like a file and fails only when
  // read. The error_code overloads keep filesystem exceptions from escaping in place of a
  // ScriptError.
  if (std::filesystem::is_directory(file, error))
    throw ScriptError(fmt::format("{}: is a folder, not a script", file.string()));
  const uintmax_t size = std::filesystem::file_size(file, error);
  // A size that cannot be found is not fatal here; opening the file below decides whether it can
  // be read.
  if (!error && size > kMaxBytes) {
    throw ScriptError(fmt::format("{}: {} bytes is more than a script may hold ({} bytes)",
                                  file.string(), size, kMaxBytes));
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScriptError(fmt::format("{}: cannot be read", file.string()));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ScriptError(fmt::format("{}: cannot be read", file.string()));
  return Parse(file.string(), text.str());
}

ScriptedInput ScriptedInput::Parse(std::string_view file, std::string_view text) {
  const json document = ParseJson(file, text);
  if (!document.is_object()) Fail(file, "/", "expected an object with \"events\": [...]");
  // Unknown fields are refused rather than ignored, so a misspelt "event" is named in the message
  // instead of just being reported as a missing "events".
  for (const auto& [key, value] : document.items()) {
    if (key != "events") Fail(file, "/" + key, fmt::format("a script has no field \"{}\"", key));
  }
  if (!document.contains("events")) Fail(file, "/events", "missing (the list of events)");
  const json& list = document["events"];
  if (!list.is_array()) Fail(file, "/events", "expected an array of events");
  if (list.size() > kMaxEvents) {
    Fail(file, "/events",
         fmt::format("{} events are more than a script may hold ({})", list.size(), kMaxEvents));
  }

  ScriptedInput script;
  script.events_.reserve(list.size());
  std::map<int, glm::vec2> lastPosition;  // by pointer id, for "up" events without x and y
  std::vector<InputEvent> releases;       // of "key" presses, by their time
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string pointer = fmt::format("/events/{}", i);
    const json& entry = list[i];
    if (!entry.is_object()) Fail(file, pointer, "expected an event object");

    const json& type = Require(file, entry, pointer, "type", fmt::format("one of {}", kTypes));
    const std::string typeName = type.is_string() ? type.get<std::string>() : std::string();
    InputEvent event;
    // Collects the fields this type allows, for the check after the branches. "x" on a "click" or
    // "hold" on a "keydown" is therefore an error and not silently dropped.
    std::vector<std::string_view> fields = {"t", "type"};
    if (typeName == "down") {
      event.type = InputType::PointerDown;
      fields.insert(fields.end(), {"id", "x", "y"});
    } else if (typeName == "drag") {
      event.type = InputType::Drag;
      fields.insert(fields.end(), {"id", "x", "y"});
    } else if (typeName == "up") {
      event.type = InputType::PointerUp;
      fields.insert(fields.end(), {"id", "x", "y"});
    } else if (typeName == "click") {
      event.type = InputType::Click;
      fields.push_back("target");
    } else if (typeName == "keydown" || typeName == "keyup") {
      event.type = typeName == "keydown" ? InputType::KeyDown : InputType::KeyUp;
      fields.push_back("key");
    } else if (typeName == "key") {  // a press: down now, up after "hold" seconds
      event.type = InputType::KeyDown;
      fields.insert(fields.end(), {"key", "hold"});
    } else {
      Fail(file, pointer + "/type",
           type.is_string()
               ? fmt::format("unknown event type \"{}\" (expected one of {})", typeName, kTypes)
               : fmt::format("expected one of {}", kTypes));
    }
    for (const auto& [key, value] : entry.items()) {
      if (std::find(fields.begin(), fields.end(), key) == fields.end())
        Fail(file, pointer + "/" + key,
             fmt::format("a {} event has no field \"{}\"", typeName, key));
    }

    const json& t = Require(file, entry, pointer, "t", "the time in seconds since start");
    if (!t.is_number()) Fail(file, pointer + "/t", "expected a number of seconds");
    event.time = t.get<double>();
    if (event.time < 0.0) Fail(file, pointer + "/t", "expected a time of 0 seconds or later");
    // Compares with the last listed event, which works because the releases of "key" presses are
    // kept out of events_ until the loop ends. Equal times are allowed and keep the script's
    // order.
    if (!script.events_.empty() && event.time < script.events_.back().time) {
      Fail(file, pointer + "/t",
           fmt::format("{} is before the previous event's time {}; times must not decrease",
                       event.time, script.events_.back().time));
    }

    if (event.type == InputType::Click) {
      const json& target = Require(file, entry, pointer, "target", "the scene path of a button");
      if (!target.is_string() || target.get<std::string>().empty())
        Fail(file, pointer + "/target", "expected the scene path of a button");
      event.target = target.get<std::string>();
    } else if (event.type == InputType::KeyDown || event.type == InputType::KeyUp) {
      const json& key = Require(file, entry, pointer, "key", "the name of a key");
      if (key.is_string()) event.key = KeyFromName(key.get<std::string>());
      if (event.key == Key::Unknown)
        Fail(file, pointer + "/key",
             "expected the name of a key (Left, Right, Up, Down, Space, Return, Escape, "
             "Backspace, Tab, A to Z, 0 to 9, F11)");
      if (typeName == "key") {
        double hold = kDefaultKeyHold;
        if (entry.contains("hold")) {
          const json& value = entry["hold"];
          // At most an hour, so that the release time stays an ordinary number.
          if (!value.is_number() || !(value.get<double>() >= 0.0 && value.get<double>() <= 3600.0))
            Fail(file, pointer + "/hold", "expected a number of seconds from 0 to 3600");
          hold = value.get<double>();
        }
        InputEvent release = InputEvent::KeyEvent(InputType::KeyUp, event.key, event.time + hold);
        // Held back rather than added now: a press at 6.0 with the default hold is released at
        // 6.1, and an entry at 6.05 would otherwise be refused as going back in time.
        releases.push_back(std::move(release));
      }
    } else {
      const json& id = Require(file, entry, pointer, "id", "the pointer id");
      // The range is tested as 64-bit before the narrowing to int below, so 4294967296 is refused
      // instead of turning into pointer 0.
      if (!id.is_number_integer() || id.get<int64_t>() < 0 ||
          id.get<int64_t>() > std::numeric_limits<int>::max())
        Fail(file, pointer + "/id", "expected a pointer id (a whole number from 0)");
      event.id = id.get<int>();
      const bool positioned = event.type != InputType::PointerUp;
      // An "up" may leave out both coordinates but not just one: giving either makes both
      // required. With neither, it takes the last position of the same pointer id, so an "up"
      // after a drag to (420, 900) happens at (420, 900). If that pointer has no earlier event,
      // the position stays as InputEvent sets it.
      if (positioned || entry.contains("x") || entry.contains("y")) {
        event.position = {
            Coordinate(file, Require(file, entry, pointer, "x", "screen pixels from the left"),
                       pointer + "/x"),
            Coordinate(file, Require(file, entry, pointer, "y", "screen pixels from the bottom"),
                       pointer + "/y")};
      } else if (auto it = lastPosition.find(event.id); it != lastPosition.end()) {
        event.position = it->second;
      }
      // Stored for each pointer event, an "up" included, so a later "up" without coordinates can
      // use it too. Pointers are tracked apart by id.
      lastPosition[event.id] = event.position;
    }
    script.events_.push_back(std::move(event));
  }
  if (!releases.empty()) {
    // The presses' releases join the events in time order; at equal times they come after
    // the events the script lists.
    script.events_.insert(script.events_.end(), releases.begin(), releases.end());
    // Releases can be out of order even among themselves: a press at 1.0 held 5 s ends at 6.0,
    // after one at 2.0 held 0.1 s. The sort has to be stable, since that is what keeps events of
    // equal time in script order with the appended releases behind them.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
  }
  return script;
}

// Advances the clock before taking events, so those due during this frame arrive with it and not
// one frame late. Call it once per frame, as each call adds the frame's step.
void ScriptedInput::ReadFrame(FrameInput& frame) {
  // The same sum, in the same types, as the engine's unscaled clock.
  clock_ += static_cast<double>(frame.step());
  TakeDue(clock_, frame.events);
}

void ScriptedInput::TakeDue(double unscaledTime, std::vector<InputEvent>& out) {
  // Stops at the first event not yet due, which is enough because the list is sorted. Fifty steps
  // of 0.02f add up to about 0.99999998, and the tolerance still delivers an event set for 1.0 on
  // that frame.
  while (next_ < events_.size() && events_[next_].time <= unscaledTime + kDueEpsilon) {
    out.push_back(events_[next_]);
    ++next_;
  }
}

}  // namespace engine
