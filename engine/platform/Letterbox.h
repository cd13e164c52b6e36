#pragma once

#include <glm/vec2.hpp>

namespace engine {

// The game is a portrait picture of 9 : 16. A window of any shape shows it whole: a window
// wider than that shows it in a band in the middle with bars at the sides (letterboxing);
// a narrower one, a phone's shape, gives it all of its height.

struct PictureRect {
  glm::ivec2 origin{0, 0};  // drawable pixels from the bottom left
  glm::ivec2 size{0, 0};

  bool operator==(const PictureRect&) const = default;
};

inline constexpr int kPortraitWidth = 9;
inline constexpr int kPortraitHeight = 16;

// Where the picture goes in a drawable of `drawable` pixels.
PictureRect FitPicture(glm::ivec2 drawable);

// A point in window coordinates (points, origin at the top left) as picture pixels (origin
// at the bottom left of the picture). A point on a bar lies outside the picture (x below 0
// or beyond its width): drags that leave the picture keep counting.
glm::vec2 WindowToPicture(glm::vec2 point, glm::ivec2 windowSize, glm::ivec2 drawableSize,
                          const PictureRect& picture);

// The largest 9 : 16 window that fits in `area` (points), at least 1 x 1.
glm::ivec2 LargestPortraitWindow(glm::ivec2 area);

}  // namespace engine
