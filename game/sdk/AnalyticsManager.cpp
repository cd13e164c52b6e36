/*
 * Turns level progress into one info line in the engine's log and then one event on the
 * ServiceHub. The log line is written even while the hub is muted, when the event itself is
 * dropped.
 */
#include "game/sdk/AnalyticsManager.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::Analytics::Managers {

using SDK::ServiceHub;

void AnalyticsManager::LevelStart(engine::Engine& engine, int32_t level, int32_t attemptCount) {
  engine.log().Info("Level {} started. Current attempt: {}", level, attemptCount);
  engine.RequireSystem<ServiceHub>().PublisherLevelStart(level, attemptCount);
}

void AnalyticsManager::LevelComplete(engine::Engine& engine, int32_t level, int32_t attemptCount) {
  engine.log().Info("Level {} completed. Current attempt: {}", level, attemptCount);
  engine.RequireSystem<ServiceHub>().PublisherLevelComplete(level, attemptCount);
}

void AnalyticsManager::LevelFail(engine::Engine& engine, int32_t level, int32_t attemptCount) {
  engine.log().Info("Level {} failed. Current attempt: {}", level, attemptCount);
  engine.RequireSystem<ServiceHub>().PublisherLevelFail(level, attemptCount);
}

void AnalyticsManager::SetTaskCompleted(engine::Engine& engine, int32_t level, int32_t taskId) {
  engine.log().Info("Level {} task {} completed", level, taskId);
  // A design event records level and attempt as 0, so both numbers travel in the id: level 3, task
  // 2 gives "Level3:Task2".
  engine.RequireSystem<ServiceHub>().AnalyticsDesignEvent(
      fmt::format("Level{}:Task{}", level, taskId), 0.0f);
}

}  // namespace Tarnwick::Analytics::Managers
