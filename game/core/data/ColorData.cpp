/*
 * Picks a completion colour by testing inclusive upper limits in rising order: 50 gives bronze,
 * 50.5 silver.
 */
#include "game/core/data/ColorData.h"

namespace Kestrel::Core::Data {

glm::vec4 ColorData::GetCompletionColor(float completePercent) const {
  if (completePercent <= 1.0f) return glm::vec4(1.0f);
  if (completePercent <= 50.0f) return bronzeColor;
  if (completePercent <= 99.0f) return silverColor;
  return goldColor;
}

}  // namespace Kestrel::Core::Data
