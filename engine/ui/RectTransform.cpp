/*
 * Computes a rectangle's size and position from its parent's on each call, recursing up the
 * hierarchy without caching. Hit tests instead invert the stored matrix, so they reflect the last
 * layout. SyncTransform ties the rectangle to its Transform by remembering what it last wrote
 * there.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/SceneObject.h"

namespace engine {

// Inverts the matrix's upper 2x2 part after removing the translation, and leaves `local` untouched
// on failure. With scale 2 and translation (100, 50), screen (120, 50) gives (10, 0).
bool ScreenToPlane(const glm::mat4& m, glm::vec2 screen, glm::vec2& local) {
  const float a = m[0][0];
  const float b = m[0][1];
  const float c = m[1][0];
  const float d = m[1][1];
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  const float x = screen.x - m[3][0];
  const float y = screen.y - m[3][1];
  local = {(d * x - c * y) / det, (a * y - b * x) / det};
  return true;
}

RectTransform* RectTransform::parentRect() const {
  SceneObject* parent = object().parent();
  return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

glm::vec2 RectTransform::size() const {
  const RectTransform* parent = parentRect();
  const glm::vec2 parentSize = parent ? parent->size() : glm::vec2(0.0f);
  return (anchorMax - anchorMin) * parentSize + sizeDelta;
}

void RectTransform::SetSize(glm::vec2 newSize) {
  const RectTransform* parent = parentRect();
  const glm::vec2 parentSize = parent ? parent->size() : glm::vec2(0.0f);
  sizeDelta = newSize - (anchorMax - anchorMin) * parentSize;
}

glm::vec2 RectTransform::AnchorPoint(glm::vec2 parentMin, glm::vec2 parentMax) const {
  const glm::vec2 low = PointInRect(parentMin, parentMax, anchorMin);
  const glm::vec2 high = PointInRect(parentMin, parentMax, anchorMax);
  return low + (high - low) * pivot;
}

glm::vec2 RectTransform::localPosition() const {
  const RectTransform* parent = parentRect();
  const glm::vec2 point =
      parent ? AnchorPoint(parent->rectMin(), parent->rectMax()) : glm::vec2(0.0f);
  return point + anchoredPosition;
}

void RectTransform::SetLocalX(float x) {
  anchoredPosition.x += x - localPosition().x;
}
void RectTransform::SetLocalY(float y) {
  anchoredPosition.y += y - localPosition().y;
}

// Gives (0, 0) when the matrix cannot be inverted, which looks the same as a hit on the pivot;
// ContainsScreenPoint tells the two apart.
glm::vec2 RectTransform::ScreenToLocal(glm::vec2 screen) const {
  glm::vec2 local(0.0f);
  ScreenToPlane(matrix_, screen, local);
  return local;
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
  glm::vec2 local(0.0f);
  if (!ScreenToPlane(matrix_, screen, local)) return false;
  const glm::vec2 min = rectMin();
  const glm::vec2 max = rectMax();
  return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y;
}

void RectTransform::SyncTransform(glm::vec2 anchorPoint) {
  Transform& t = transform();
  // Before the first layout the written values are a new Transform's own, so a move made
  // through the Transform before the element was ever laid out (one switched on and placed
  // in the same frame) is kept as well.
  const glm::vec3 position = t.localPosition();
  // A Transform move is added as a difference, so a change to anchoredPosition since the last
  // layout survives too: written x 10 and found x 25 adds 15. A changed scale replaces the field
  // instead.
  if (position.x != writtenPosition_.x || position.y != writtenPosition_.y)
    anchoredPosition += glm::vec2(position) - glm::vec2(writtenPosition_);
  if (t.localScale() != writtenScale_) scale = t.localScale();
  // The rectangle has no depth of its own, so z passes through from the Transform.
  writtenPosition_ = glm::vec3(anchorPoint + anchoredPosition, t.localPosition().z);
  writtenScale_ = scale;
  t.SetLocalPosition(writtenPosition_);
  t.SetLocalScale(writtenScale_);
}

}  // namespace engine
