#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"

namespace engine {

// Where and how one element draws this frame; filled by the UI system's layout.
struct UiDrawContext {
  glm::mat4 matrix{1.0f};  // element units to screen pixels, or to world units
  glm::vec2 rectMin{0.0f};
  glm::vec2 rectMax{0.0f};
  float alpha = 1.0f;          // the product of the panels' alphas above and on the element
  float pixelsPerUnit = 0.0f;  // screen pixels per element unit; 0 when unknown (world)
  DrawList* list = nullptr;
};

// A visible UI element: something that adds quads to the draw list. Content fields:
//   color          [1, 1, 1, 1]  vertex colour
//   raycastTarget  whether it catches pointer events (images yes, labels no by default)
class Graphic : public Component {
  FALLLINE_COMPONENT(Graphic)

 public:
  glm::vec4 color{1.0f};
  bool raycastTarget = true;

  float alpha() const { return color.a; }
  void SetAlpha(float alpha) { color.a = alpha; }
  void SetColor(const glm::vec4& newColor) { color = newColor; }

  // Adds this element's quads, in drawing order, to `context.list`.
  virtual void Draw(const UiDrawContext& context) = 0;

  static void Describe(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  }
};

// Adds the rectangle [min, max] (element units) with corner colours bottom-left,
// bottom-right, top-right, top-left; uvMin is the image's top-left corner.
void EmitQuad(const UiDrawContext& context, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
              glm::vec2 uvMax, const Image* image, const glm::vec4 (&colors)[4]);

}  // namespace engine
