#pragma once

#include <glm/vec4.hpp>

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// The completion colours of a level, as (r, g, b, a).
class ColorData : public engine::Asset {
  FALLLINE_ASSET(ColorData)

 public:
  glm::vec4 bronzeColor{0.0f};    // more than 1 % and at most 50 % done
  glm::vec4 silverColor{0.0f};    // more than 50 % and at most 99 % done
  glm::vec4 goldColor{0.0f};      // more than 99 % done
  glm::vec4 disabledColor{0.0f};  // locked levels in the level list

  // White at 1 % or less, then bronze, silver and gold; `completePercent` in 0..100.
  glm::vec4 GetCompletionColor(float completePercent) const;

  static void Describe(engine::TypeBuilder<ColorData>& t) {
    t.Field("bronzeColor", &ColorData::bronzeColor)
        .Field("silverColor", &ColorData::silverColor)
        .Field("goldColor", &ColorData::goldColor)
        .Field("disabledColor", &ColorData::disabledColor);
  }
};

}  // namespace Kestrel::Core::Data
