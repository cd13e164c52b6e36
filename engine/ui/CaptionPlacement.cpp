#include "engine/ui/CaptionPlacement.h"

namespace engine {

namespace {

bool Overlap(const CaptionBox& a, const CaptionBox& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

bool Inside(const CaptionBox& box, glm::vec2 areaMin, glm::vec2 areaMax) {
  return box.min.x >= areaMin.x && box.min.y >= areaMin.y && box.max.x <= areaMax.x &&
         box.max.y <= areaMax.y;
}

// The order captions are placed in: by priority, then distance, then position in the list.
bool Before(const CaptionBox& a, size_t ai, const CaptionBox& b, size_t bi) {
  if (a.priority != b.priority) return a.priority > b.priority;
  return a.distance < b.distance || (a.distance == b.distance && ai < bi);
}

}  // namespace

float CaptionScale(const CaptionBox& box) {
  const float height = box.max.y - box.min.y;
  if (box.distance <= 0.0f || height <= 0.0f) return 0.0f;
  if (box.minHeight > 0.0f && height < box.minHeight) return 0.0f;
  if (box.maxHeight > 0.0f && height > box.maxHeight) return box.maxHeight / height;
  return 1.0f;
}

void PlaceCaptions(std::span<CaptionBox> boxes, glm::vec2 areaMin, glm::vec2 areaMax) {
  for (CaptionBox& box : boxes)
    box.visible = box.scale > 0.0f && box.distance > 0.0f && Inside(box, areaMin, areaMax);
  // In placing order (a selection by rank: a handful of captions, and no scratch memory),
  // each shown box checked against the boxes before it that kept their place.
  const size_t count = boxes.size();
  size_t previous = count;
  for (size_t rank = 0; rank < count; ++rank) {
    size_t current = count;
    for (size_t i = 0; i < count; ++i) {
      if (previous != count && !Before(boxes[previous], previous, boxes[i], i)) continue;
      if (current == count || Before(boxes[i], i, boxes[current], current)) current = i;
    }
    if (current == count) break;
    previous = current;
    CaptionBox& box = boxes[current];
    if (!box.visible) continue;
    for (size_t j = 0; j < count; ++j) {
      if (j != current && boxes[j].visible && Before(boxes[j], j, box, current) &&
          Overlap(boxes[j], box)) {
        box.visible = false;
        break;
      }
    }
  }
}

}  // namespace engine
