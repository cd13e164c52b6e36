#pragma once

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

namespace Tarnwick::Analytics::Managers {

// The one place the game reports progress to the outside analytics services. Each report
// writes a plain line to the log, then forwards the event. The operations are static; they
// take the engine whose log and services they use.
class AnalyticsManager : public engine::Component {
  FALLLINE_COMPONENT(AnalyticsManager)

 public:
  // `level` is the 1-based level number; `attemptCount` the stored attempt counter.
  static void LevelStart(engine::Engine& engine, int32_t level, int32_t attemptCount);
  static void LevelComplete(engine::Engine& engine, int32_t level, int32_t attemptCount);
  static void LevelFail(engine::Engine& engine, int32_t level, int32_t attemptCount);
  // Task 1 is the level itself; task i of the level's list is i + 2.
  static void SetTaskCompleted(engine::Engine& engine, int32_t level, int32_t taskId);
};

}  // namespace Tarnwick::Analytics::Managers
