#pragma once

#include "engine/core/Component.h"
#include "game/core/data/LevelData.h"

namespace Kestrel::Core::Entities {

// The root of a level template: the course of one level and its tasks.
class Level : public engine::Component {
  FALLLINE_COMPONENT(Level)

 public:
  Data::LevelData* levelData = nullptr;

  static void Describe(engine::TypeBuilder<Level>& t) { t.Field("levelData", &Level::levelData); }
};

}  // namespace Kestrel::Core::Entities
