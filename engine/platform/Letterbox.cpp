/*
 * Fits the 9 : 16 picture into a drawable or a desktop area with integer arithmetic, and maps
 * window points into the picture that FitPicture placed.
 */
#include "engine/platform/Letterbox.h"

#include <glm/common.hpp>

#include <algorithm>

namespace engine {

PictureRect FitPicture(glm::ivec2 drawable) {
  // An empty drawable counts as 1 x 1, so the picture has a size above zero.
  const glm::ivec2 size = glm::max(drawable, glm::ivec2(1));
  // Wider than 9 : 16 when w * 16 > h * 9 (in 64 bits: no overflow for any drawable).
  const long long w = size.x;
  const long long h = size.y;
  if (w * kPortraitHeight <= h * kPortraitWidth) return {{0, 0}, size};
  // Rounded to the nearest pixel: 1920 x 1080 gives (9720 + 8) / 16 = 608, with the origin at x =
  // 656.
  const int width =
      std::max(1, static_cast<int>((h * kPortraitWidth + kPortraitHeight / 2) / kPortraitHeight));
  return {{(size.x - width) / 2, 0}, {width, size.y}};
}

glm::vec2 WindowToPicture(glm::vec2 point, glm::ivec2 windowSize, glm::ivec2 drawableSize,
                          const PictureRect& picture) {
  const glm::vec2 window = glm::vec2(glm::max(windowSize, glm::ivec2(1)));
  const glm::vec2 scale = glm::vec2(glm::max(drawableSize, glm::ivec2(1))) / window;
  // Window y runs down and drawable y runs up, hence the flip before scaling.
  const glm::vec2 drawable{point.x * scale.x, (window.y - point.y) * scale.y};
  return drawable - glm::vec2(picture.origin);
}

glm::ivec2 LargestPortraitWindow(glm::ivec2 area) {
  const long long w = std::max(area.x, 1);
  const long long h = std::max(area.y, 1);
  // The full height when its 9 : 16 width fits, else the full width.
  if (h * kPortraitWidth <= w * kPortraitHeight)
    return {std::max(1, static_cast<int>(h * kPortraitWidth / kPortraitHeight)),
            static_cast<int>(h)};
  // Rounded down to stay inside the area: 900 x 2000 gives 900 x 1600.
  return {static_cast<int>(w), std::max(1, static_cast<int>(w * kPortraitHeight / kPortraitWidth))};
}

}  // namespace engine
