#pragma once

// Where world captions may show on screen this frame: each one readable, whole, inside the
// area kept for captions and clear of the others. Important, then nearer captions win a
// place first.

#include <glm/vec2.hpp>

#include <cstdint>
#include <span>

namespace engine {

struct CaptionBox {
  // The caption's screen rectangle in pixels, its distance from the camera along the view
  // (at most 0: behind it) and the screen heights it reads at.
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  float distance = 0.0f;
  float minHeight = 0.0f;  // smaller than this it is too far to read; 0: any
  float maxHeight = 0.0f;  // taller than this it is drawn this tall; 0: no limit
  int32_t priority = 0;    // a higher one takes its place before nearer lower ones
  // The share of its size it is drawn at (0: not at all) and whether it shows.
  float scale = 1.0f;
  bool visible = false;
};

// The share of its size a caption with this rectangle (at full size) is drawn at: 1, less
// when it is taller than its limit, 0 when it is behind the camera or too small to read.
float CaptionScale(const CaptionBox& box);

// Decides `visible` of every box, whose rectangle is now the one drawn: hidden when its
// scale is 0, when it is not wholly inside [areaMin, areaMax], or when it overlaps a shown
// box placed before it: boxes are placed by priority, then nearest first, then in list
// order. No allocation.
void PlaceCaptions(std::span<CaptionBox> boxes, glm::vec2 areaMin, glm::vec2 areaMax);

}  // namespace engine
