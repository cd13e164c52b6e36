/*
 * Turns an element's rectangle into one transformed Quad appended to the context's draw list,
 * which must not be null.
 */
#include "engine/ui/Graphic.h"

namespace engine {

void EmitQuad(const UiDrawContext& context, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
              glm::vec2 uvMax, const Image* image, const glm::vec4 (&colors)[4]) {
  const glm::vec2 corners[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
  // V grows downwards while y grows upwards, so the bottom corners take uvMax.y; otherwise images
  // would be upside down.
  const glm::vec2 uvs[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, uvMin};
  Quad quad;
  quad.image = image;
  for (int i = 0; i < 4; ++i) {
    const glm::vec4 p = context.matrix * glm::vec4(corners[i], 0.0f, 1.0f);
    quad.corners[i].position = glm::vec3(p);
    quad.corners[i].uv = uvs[i];
    quad.corners[i].color = colors[i];
  }
  context.list->Add(quad);
}

}  // namespace engine
