#pragma once

#include <fmt/format.h>

#include <string>

#include "engine/core/Component.h"
#include "game/core/data/LevelData.h"

namespace Kestrel::Core::Entities {

// The root of a level template: the course of one level and its tasks.
class Level : public engine::Component {
  FALLLINE_COMPONENT(Level)

 public:
  Data::LevelData* levelData = nullptr;

  std::string CheckContent() const override {
    if (!levelData || levelData->levelTasks.size() <= Data::LevelData::kShownTasks) return {};
    return fmt::format(
        "levelData \"{}\" lists {} tasks in /levelTasks; the start and finish screens show "
        "and credit only the first {}",
        levelData->path(), levelData->levelTasks.size(), Data::LevelData::kShownTasks);
  }

  static void Describe(engine::TypeBuilder<Level>& t) { t.Field("levelData", &Level::levelData); }
};

}  // namespace Kestrel::Core::Entities
