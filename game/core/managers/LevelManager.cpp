/*
 * Turns the stored level counter into a level in the scene and keeps that level's progress in the
 * store. Init has to run first: it settles the index that the per-level keys are built from. The
 * task list stays with the caller, which takes a copy, has earlier completions marked in it and
 * hands it back for saving. Saved task bits are only ever added to, and a best time gives way only
 * to a shorter one.
 */
#include "game/core/managers/LevelManager.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/data/GameCostants.h"
#include "game/sdk/AnalyticsManager.h"

namespace Kestrel::Core::Managers {

using Data::GameCostants;
using Data::LevelTask;
using Tarnwick::Analytics::Managers::AnalyticsManager;

// The pattern is known only at run time, hence fmt::runtime. Its {0} takes the zero-based index:
// "level{0}besttime" with index 2 gives "level2besttime". Progress already stored depends on this
// numbering.
std::string LevelManager::Key(std::string_view pattern, int32_t levelIndex) {
  return fmt::format(fmt::runtime(pattern), levelIndex);
}

std::string LevelManager::Key(std::string_view pattern) const {
  return Key(pattern, currentLevelIndex_);
}

void LevelManager::Init() {
  engine::Store& store = *engine().store();
  const auto& list = LevelList();
  const int32_t counter = store.GetInt(GameCostants::currentLevel, 0);
  if (list.empty()) {
    engine().log().Error("LevelManager has no levels to play");
    return;
  }
  // With 5 levels a counter of 7 plays index 2, and -1 gives (-1 + 5) % 5 = 4. The counter in the
  // store is left as it is.
  const auto count = static_cast<int32_t>(list.size());
  // A negative counter never comes from the game itself; wrap it into the list all the same.
  currentLevelIndex_ = ((counter % count) + count) % count;
  // Key reads currentLevelIndex_, so the index must be set before this.
  currentAttempt_ = store.GetInt(Key(GameCostants::levelAttempts), 1);
  engine::Template* source = list[static_cast<size_t>(currentLevelIndex_)];
  if (source) {
    engine::SceneObject& instance = scene().Instantiate(*source);
    instance.SetActive(true);
    currentLevel_ = instance.GetComponent<Entities::Level>();
  }
  if (!currentLevel_) {
    engine().log().Error("Level {} of the level list has no Level component", currentLevelIndex_);
  }
  isCurrentLevelCompleted_ = store.HasKey(Key(GameCostants::levelCompleted));
}

std::vector<LevelTask> LevelManager::GetTasksCopy() const {
  const Entities::Level* level = currentLevel_.get();
  if (!level || !level->levelData) return {};
  return level->levelData->levelTasks;
}

void LevelManager::LoadCompletedTasks(std::vector<LevelTask>& tasks) {
  // A stored 5 (binary 101) marks tasks 0 and 2; tasks without a bit stay as the caller passed
  // them.
  const int32_t bits = engine().store()->GetInt(Key(GameCostants::levelTasks), 0);
  for (size_t i = 0; i < tasks.size(); ++i) {
    const uint32_t mask = 1u << (i % 32);
    if ((static_cast<uint32_t>(bits) & mask) == 0) continue;
    tasks[i].isCompleted = true;
    // A finish time keeps its value: it is the race time of the new attempt.
    if (tasks[i].taskType != LevelTask::Type::FinishTime) tasks[i].value = tasks[i].required;
    engine().log().Info("Task {} completed", i + 1);
  }
}

void LevelManager::SaveCompletedTasks(const std::vector<LevelTask>& tasks) {
  engine::Store& store = *engine().store();
  const std::string key = Key(GameCostants::levelTasks);
  // Starts from the stored bits so that a task completed in an earlier attempt stays completed
  // when this attempt misses it.
  auto bits = static_cast<uint32_t>(store.GetInt(key, 0));
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (!tasks[i].isCompleted) continue;
    const uint32_t mask = 1u << (i % 32);
    if ((bits & mask) == 0) {
      // Reported only while the bit is new, so a replay does not send it again. Task 0 goes out as
      // number 2, since SetLevelCompleted sends 1 for finishing the level.
      AnalyticsManager::SetTaskCompleted(engine(), currentLevelIndex_ + 1,
                                         static_cast<int32_t>(i) + 2);
    }
    bits |= mask;
  }
  store.SetInt(key, static_cast<int32_t>(bits));
  store.Flush();
}

void LevelManager::SetLevelCompleted() {
  engine::Store& store = *engine().store();
  if (!isCurrentLevelCompleted_)
    AnalyticsManager::SetTaskCompleted(engine(), currentLevelIndex_ + 1, 1);
  store.SetInt(Key(GameCostants::levelCompleted), 0);
  store.SetInt(Key(GameCostants::levelAttempts), currentAttempt_);
}

std::optional<int32_t> LevelManager::Hundredths(float raceTime) {
  // The negated test also turns NaN away. The upper limit keeps the result within int32_t: 1.0e6
  // seconds become 100000000. A time of 12.34 gives 1234.
  if (!(raceTime >= 0.0f) || raceTime > 1.0e6f) return std::nullopt;
  return static_cast<int32_t>(std::lround(raceTime * 100.0f));
}

void LevelManager::SaveBestTime(float raceTime) {
  engine::Store* store = engine().store();
  const std::optional<int32_t> hundredths = Hundredths(raceTime);
  if (!store || !hundredths) return;
  const std::string key = Key(kBestTimeKey);
  // Without the HasKey test the default of 0 would beat a first time, and it would not be stored.
  // An equal time writes nothing.
  if (!store->HasKey(key) || *hundredths < store->GetInt(key, 0)) store->SetInt(key, *hundredths);
}

std::optional<int32_t> LevelManager::BestTime() const {
  const engine::Store* store = engine().store();
  const std::string key = Key(kBestTimeKey);
  if (!store || !store->HasKey(key)) return std::nullopt;
  return store->GetInt(key, 0);
}

void LevelManager::SetLevelFailed() {
  // The count stops at the largest number a store integer holds.
  const int32_t next = currentAttempt_ < std::numeric_limits<int32_t>::max() ? currentAttempt_ + 1
                                                                             : currentAttempt_;
  engine().store()->SetInt(Key(GameCostants::levelAttempts), next);
}

}  // namespace Kestrel::Core::Managers
