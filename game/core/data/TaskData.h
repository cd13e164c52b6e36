#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Asset.h"
#include "game/core/data/LevelData.h"

namespace Kestrel::Core::Data {

// How task and statistic lines look and when they show.
class TaskData : public engine::Asset {
  FALLLINE_ASSET(TaskData)

 public:
  struct Data {
    FALLLINE_RECORD(Data)

   public:
    LevelTask::Type type = LevelTask::Type::None;
    int32_t iconID = 0;            // sprite index in the line's rich text
    float resetValueDelay = 0.0f;  // carried; nothing reads it
    float minDisplayValue = 0.0f;  // a statistic line shows from this value on

    static void Describe(engine::TypeBuilder<Data>& t) {
      t.Field("type", &Data::type)
          .Field("iconID", &Data::iconID)
          .Range(0, 1000)
          .Field("resetValueDelay", &Data::resetValueDelay)
          .Field("minDisplayValue", &Data::minDisplayValue);
    }
  };

  float fadeAnimationDelay = 0.0f;     // seconds a statistic line stays before fading
  float fadeAnimationTime = 0.0f;      // seconds of the fade-out
  float completeAnimationTime = 0.0f;  // seconds of the cross-out fill
  std::vector<Data> data;

  // The first entry of that kind, or an entry of zeros.
  Data Find(LevelTask::Type type) const {
    for (const Data& entry : data)
      if (entry.type == type) return entry;
    return Data{};
  }

  static void Describe(engine::TypeBuilder<TaskData>& t) {
    t.Field("fadeAnimationDelay", &TaskData::fadeAnimationDelay)
        .Range(0, 3600)
        .Field("fadeAnimationTime", &TaskData::fadeAnimationTime)
        .Range(0, 3600)
        .Field("completeAnimationTime", &TaskData::completeAnimationTime)
        .Range(0, 3600)
        .Field("data", &TaskData::data);
  }
};

}  // namespace Kestrel::Core::Data
