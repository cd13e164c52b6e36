#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// The tasks of one level, in display order. A task's position is its identity: its bit in
// the stored task bits, its line on the screens and its number in analytics.
class LevelData : public engine::Asset {
  FALLLINE_ASSET(LevelData)

 public:
  struct LevelTask {
    FALLLINE_RECORD(LevelTask)

   public:
    // Stored and compared as numbers: the values are fixed.
    enum class Type : uint8_t {
      None = 0,
      CollectCheckpoints = 1,
      AirTime = 2,
      JumpCount = 3,
      JumpDistance = 4,
      Glide = 5,
      FinishTime = 6,
      FinishLevel = 7,
    };

    Type taskType = Type::None;
    bool isCompleted = false;
    float value = 0.0f;     // achieved in this attempt, in the unit of the kind
    float required = 0.0f;  // target; 0 or less shows no text

    // Met: value reaches required; a finish time must be at most required, once finished.
    bool IsMet(bool raceFinished) const {
      if (taskType == Type::FinishTime) return raceFinished && value <= required;
      if (taskType == Type::None) return false;
      return value >= required;
    }

    static void Describe(engine::TypeBuilder<LevelTask>& t) {
      t.Field("taskType", &LevelTask::taskType)
          .Field("isCompleted", &LevelTask::isCompleted)
          .Field("value", &LevelTask::value)
          .Field("required", &LevelTask::required)
          .Required();
    }
  };

  std::vector<LevelTask> levelTasks;

  // The start and finish screens show, and the finish screen credits, the level goal and
  // this many tasks: a level may hold no more, since a task not shown is never completed.
  static constexpr size_t kShownTasks = 2;

  static void Describe(engine::TypeBuilder<LevelData>& t) {
    t.Field("levelTasks", &LevelData::levelTasks);
  }
};

using LevelTask = LevelData::LevelTask;

engine::EnumInfo DescribeEnum(LevelTask::Type*);
const char* ToString(LevelTask::Type type);

}  // namespace Kestrel::Core::Data
