#pragma once

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/platform/InputEvent.h"

namespace engine {

// The longest real step one frame may take, so that a stall does not explode the
// simulation.
inline constexpr float kMaxFrameStep = 1.0f / 3.0f;  // seconds

enum class FocusChange : uint8_t { None, Lost, Gained };

// Everything one frame is given from outside the engine. A platform driver fills it, a
// recording or a script may add to it, and Engine::Tick runs the frame from it alone.
struct FrameInput {
  float realStep = 0.0f;           // seconds of real time since the last frame
  std::vector<InputEvent> events;  // in the order they happened
  glm::ivec2 drawableSize{0, 0};   // pixels; {0, 0} leaves the engine's screen size as it is
  bool quit = false;               // the player asked to close the program
  FocusChange focus = FocusChange::None;

  // The step the engine runs: realStep, at least 0 and at most kMaxFrameStep.
  float step() const { return std::clamp(realStep, 0.0f, kMaxFrameStep); }

  // Empties the frame for reuse, keeping the event list's storage.
  void Clear() {
    realStep = 0.0f;
    events.clear();
    drawableSize = {0, 0};
    quit = false;
    focus = FocusChange::None;
  }

  bool operator==(const FrameInput&) const = default;
};

}  // namespace engine
