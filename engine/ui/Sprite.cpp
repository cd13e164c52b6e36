/*
 * Works out which part of a texture a sprite or sheet icon shows; both kinds of Frame end in
 * RegionOf, and a missing image or an index out of range gives a frame that is not valid.
 */
#include "engine/ui/Sprite.h"

namespace engine {

namespace {

SpriteFrame RegionOf(const Image& image, glm::vec2 origin, glm::vec2 size) {
  SpriteFrame frame;
  if (image.width <= 0 || image.height <= 0) return frame;
  const glm::vec2 extent(static_cast<float>(image.width), static_cast<float>(image.height));
  frame.image = &image;
  frame.uvMin = origin / extent;
  frame.uvMax = (origin + size) / extent;
  frame.pixelSize = size;
  return frame;
}

}  // namespace

int32_t SpriteSheet::columns() const {
  if (!image) return 0;
  const int32_t cell = cellSize > 0 ? cellSize : image->image.height;
  // Whole cells only: an image 520 wide with cells of 128 has 4 columns.
  return cell > 0 ? image->image.width / cell : 0;
}

int32_t SpriteSheet::count() const {
  if (!image) return 0;
  const int32_t cell = cellSize > 0 ? cellSize : image->image.height;
  return cell > 0 ? columns() * (image->image.height / cell) : 0;
}

SpriteFrame SpriteSheet::Frame(int32_t index) const {
  // count() is 0 without an image or columns, so this test also guards the dereference and
  // divisions below.
  if (index < 0 || index >= count()) return {};
  const int32_t cell = cellSize > 0 ? cellSize : image->image.height;
  // With 4 columns, index 9 is column 1, row 2.
  const int32_t column = index % columns();
  const int32_t row = index / columns();
  const float side = static_cast<float>(cell);
  return RegionOf(image->image, {static_cast<float>(column) * side, static_cast<float>(row) * side},
                  {side, side});
}

SpriteFrame Sprite::Frame() const {
  if (sheet) return sheet->Frame(index);
  if (!image) return {};
  const Image& pixels = image->image;
  // A region without area selects the whole image, and its x and y are ignored.
  if (region.z <= 0.0f || region.w <= 0.0f) {
    return RegionOf(pixels, {0.0f, 0.0f},
                    {static_cast<float>(pixels.width), static_cast<float>(pixels.height)});
  }
  return RegionOf(pixels, {region.x, region.y}, {region.z, region.w});
}

}  // namespace engine
