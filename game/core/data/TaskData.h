#pragma once

#include <cstdint>
#include <string>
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

  // A goal's short wording, by kind; "{0}" stands for the required value.
  struct Label {
    FALLLINE_RECORD(Label)

   public:
    LevelTask::Type type = LevelTask::Type::None;
    std::string text;

    static void Describe(engine::TypeBuilder<Label>& t) {
      t.Field("type", &Label::type).Field("text", &Label::text);
    }
  };
  std::vector<Label> labels;

  // The wording of that kind; empty when the content gives none.
  const std::string& FindLabel(LevelTask::Type type) const {
    static const std::string kNone;
    for (const Label& label : labels)
      if (label.type == type) return label.text;
    return kNone;
  }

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
        .Field("data", &TaskData::data)
        .Field("labels", &TaskData::labels);
  }
};

}  // namespace Kestrel::Core::Data
