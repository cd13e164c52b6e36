/*
 * Names the task kinds twice: as name and number pairs for the engine's enum description, and as a
 * switch for code that holds a value. Both lists must match the enum, so a new kind needs an entry
 * in each.
 */
#include "game/core/data/LevelData.h"

namespace Kestrel::Core::Data {

engine::EnumInfo DescribeEnum(LevelTask::Type*) {
  return {"LevelTask.Type",
          {{"None", 0},
           {"CollectCheckpoints", 1},
           {"AirTime", 2},
           {"JumpCount", 3},
           {"JumpDistance", 4},
           {"Glide", 5},
           {"FinishTime", 6},
           {"FinishLevel", 7}}};
}

const char* ToString(LevelTask::Type type) {
  switch (type) {
    case LevelTask::Type::None:
      return "None";
    case LevelTask::Type::CollectCheckpoints:
      return "CollectCheckpoints";
    case LevelTask::Type::AirTime:
      return "AirTime";
    case LevelTask::Type::JumpCount:
      return "JumpCount";
    case LevelTask::Type::JumpDistance:
      return "JumpDistance";
    case LevelTask::Type::Glide:
      return "Glide";
    case LevelTask::Type::FinishTime:
      return "FinishTime";
    case LevelTask::Type::FinishLevel:
      return "FinishLevel";
  }
  // Reached only by a number outside the enum, such as 9 cast to Type.
  return "None";
}

}  // namespace Kestrel::Core::Data
