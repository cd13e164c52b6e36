#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

// The rectangle of a UI element, laid out in its parent's rectangle. Units are the
// canvas's (the 720 x 1280 reference of a screen canvas) and y points up.
//
// Content fields (defaults in brackets):
//   anchorMin, anchorMax  [0.5, 0.5]  fractions of the parent rectangle; apart they stretch
//   pivot                 [0.5, 0.5]  fraction of this rectangle that anchoredPosition places
//   anchoredPosition      [0, 0]      the pivot's offset from the anchors' pivot point
//   sizeDelta             [100, 100]  size beyond the anchors' span (the size itself when the
//                                     anchors meet)
//   scale                 [1, 1, 1]
// The object's rotation (its Transform's local rotation) turns the rectangle about its
// pivot. The UI system keeps the Transform's local position and scale in step with the
// rectangle: code may move an element through either, and the last change wins.
class RectTransform final : public Component {
  FALLLINE_COMPONENT(RectTransform)

 public:
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};
  glm::vec3 scale{1.0f};

  // The rectangle of the parent object, or null at the top of a UI hierarchy (where the
  // parent counts as an empty rectangle at its origin).
  RectTransform* parentRect() const;

  glm::vec2 size() const;
  // Changes sizeDelta so that the size becomes `size` with the anchors as they are.
  void SetSize(glm::vec2 size);
  // This rectangle in its own units, relative to its pivot.
  glm::vec2 rectMin() const { return -pivot * size(); }
  glm::vec2 rectMax() const { return (glm::vec2(1.0f) - pivot) * size(); }

  // The pivot in the parent's units, relative to the parent's pivot.
  glm::vec2 localPosition() const;
  float localX() const { return localPosition().x; }
  void SetLocalX(float x);
  float localY() const { return localPosition().y; }
  void SetLocalY(float y);

  // From this rectangle's units to screen pixels (screen canvases) or world units, as of
  // the UI system's last layout (done before pointer events and before drawing).
  const glm::mat4& matrix() const { return matrix_; }
  // A screen point in this rectangle's units (screen canvases; ignores depth).
  glm::vec2 ScreenToLocal(glm::vec2 screen) const;
  // Whether a screen point lies inside the rectangle as last laid out.
  bool ContainsScreenPoint(glm::vec2 screen) const;

  static void Describe(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("scale", &RectTransform::scale);
  }

 private:
  friend class UiSystem;

  // The anchors' pivot point in the parent's units, for a parent rectangle.
  glm::vec2 AnchorPoint(glm::vec2 parentMin, glm::vec2 parentMax) const;
  // Takes over changes made through the Transform since the last layout, then writes the
  // rectangle's placement back to it.
  void SyncTransform(glm::vec2 anchorPoint);

  glm::mat4 matrix_{1.0f};
  glm::vec3 writtenPosition_{0.0f};  // as last written to the Transform
  glm::vec3 writtenScale_{1.0f};
};

// The point of the plane z = 0 that a matrix maps to a screen point (ignoring depth);
// false when the plane is seen edge-on.
bool ScreenToPlane(const glm::mat4& matrix, glm::vec2 screen, glm::vec2& local);

// A point given as a fraction of the rectangle [min, max].
inline glm::vec2 PointInRect(glm::vec2 min, glm::vec2 max, glm::vec2 fraction) {
  return min + (max - min) * fraction;
}

}  // namespace engine
