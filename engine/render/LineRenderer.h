#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

class RenderSystem;

// A polyline drawn as a flat band that turns to face the camera, unlit, alpha blended.
//   {"type": "LineRenderer", "points": [[x, y, z], ...], "width": 0.1,
//    "color": [1, 1, 1, 1], "worldSpace": true}
class LineRenderer : public Component {
  FALLLINE_COMPONENT(LineRenderer)

 public:
  std::vector<glm::vec3> points;  // world units; in the object's space unless worldSpace
  float width = 0.1f;             // world units
  glm::vec4 color{1.0f};          // sRGB with alpha; multiplies the material's colour
  bool worldSpace = true;
  Material* material = nullptr;  // its texture runs along the band (u across the length)

  static void Describe(TypeBuilder<LineRenderer>& t) {
    t.Field("points", &LineRenderer::points)
        .Field("width", &LineRenderer::width)
        .Field("color", &LineRenderer::color)
        .Field("worldSpace", &LineRenderer::worldSpace)
        .Field("material", &LineRenderer::material);
  }

  // This line's own colour; the shared material is left as it is.
  void SetColor(const glm::vec4& newColor) { color = newColor; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderSystem* system_ = nullptr;
};

}  // namespace engine
