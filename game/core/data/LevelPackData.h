#pragma once

#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// A level pack: its levels in play order. A level's index is its position in `levels`.
class LevelPackData : public engine::Asset {
  FALLLINE_ASSET(LevelPackData)

 public:
  std::string packName;                   // carried; the menu shows the asset's own name
  std::vector<engine::Template*> levels;  // templates whose root has a Level

  static void Describe(engine::TypeBuilder<LevelPackData>& t) {
    t.Field("packName", &LevelPackData::packName).Field("levels", &LevelPackData::levels);
  }
};

}  // namespace Kestrel::Core::Data
