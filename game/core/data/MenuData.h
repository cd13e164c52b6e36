#pragma once

#include <cstdint>

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// Tuning of the level select list.
class MenuData : public engine::Asset {
  FALLLINE_ASSET(MenuData)

 public:
  // Entries that fit in the list's window (1 to 9); half of it, rounded down, is the number
  // of blank rows at each end of the list.
  int32_t levelsOnScreenAmmount = 1;
  // Scroll speed that one change of selection takes away; 0 or more.
  float speedDecrement = 100.0f;  // UI units per second

  static void Describe(engine::TypeBuilder<MenuData>& t) {
    t.Field("levelsOnScreenAmmount", &MenuData::levelsOnScreenAmmount)
        .Range(1, 100)
        .Field("speedDecrement", &MenuData::speedDecrement);
  }
};

}  // namespace Kestrel::Core::Data
