/*
 * Draws a rectangle as a single quad, textured by a sprite's frame when that is valid. A
 * horizontal fill cuts the position and texture ranges by the same fraction before the quad is
 * emitted, so the picture is cropped rather than squeezed.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/ui/Sprite.h"

namespace engine {

EnumInfo DescribeEnum(FillMethod*) {
  return {"FillMethod", {{"None", 0}, {"Horizontal", 1}}};
}
EnumInfo DescribeEnum(FillOrigin*) {
  return {"FillOrigin", {{"Left", 0}, {"Right", 1}}};
}

void UiImage::Draw(const UiDrawContext& context) {
  const SpriteFrame frame = sprite ? sprite->Frame() : SpriteFrame{};
  glm::vec2 min = context.rectMin;
  glm::vec2 max = context.rectMax;
  glm::vec2 uvMin = frame.valid() ? frame.uvMin : glm::vec2(0.0f);
  glm::vec2 uvMax = frame.valid() ? frame.uvMax : glm::vec2(1.0f);
  if (fillMethod == FillMethod::Horizontal) {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    if (fillOrigin == FillOrigin::Left) {
      max.x = min.x + (max.x - min.x) * amount;
      uvMax.x = uvMin.x + (uvMax.x - uvMin.x) * amount;
    } else {
      // The right edge stays put: for x from 0 to 200 and an amount of 0.25, min.x becomes 150 and
      // a uv range of 0 to 1 starts at 0.75.
      min.x = max.x - (max.x - min.x) * amount;
      uvMin.x = uvMax.x - (uvMax.x - uvMin.x) * amount;
    }
  }
  glm::vec4 c = color;
  c.a *= context.alpha;
  const glm::vec4 colors[4] = {c, c, c, c};
  EmitQuad(context, min, max, uvMin, uvMax, frame.image, colors);
}

}  // namespace engine
