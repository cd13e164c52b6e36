#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Asset.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"

// Sprites are parts of Texture assets: the ".png" files of the content, as the renderer's
// loader reads them.

namespace engine {

// A part of an image: where it is and how big it is in the image's pixels.
struct SpriteFrame {
  const Image* image = nullptr;
  glm::vec2 uvMin{0.0f};  // top-left, image coordinates
  glm::vec2 uvMax{1.0f};  // bottom-right
  glm::vec2 pixelSize{0.0f};

  bool valid() const { return image != nullptr; }
};

// An image of square icons in a grid, numbered row by row from the top left. Content:
//   {"type": "SpriteSheet", "image": "ui/icons.png", "cellSize": 128, "tint": true}
class SpriteSheet : public Asset {
  FALLLINE_ASSET(SpriteSheet)

 public:
  Texture* image = nullptr;
  int32_t cellSize = 0;  // pixels; 0: the image's height (one row of icons)
  // Whether icons in text take the text's colour; otherwise they keep their own colours
  // and only take its alpha.
  bool tint = false;

  int32_t columns() const;
  int32_t count() const;
  // An empty frame for an index outside the sheet.
  SpriteFrame Frame(int32_t index) const;

  static void Describe(TypeBuilder<SpriteSheet>& t) {
    t.Field("image", &SpriteSheet::image)
        .Field("cellSize", &SpriteSheet::cellSize)
        .Range(1, 8192)
        .Field("tint", &SpriteSheet::tint);
  }
};

// What an Image component shows: a region of an image (the whole image when the region
// is empty), or one icon of a sprite sheet. Content:
//   {"type": "Sprite", "image": "ui/arrow.png", "region": [0, 0, 64, 32]}
//   {"type": "Sprite", "sheet": "assets/ui/icons.json", "index": 15}
class Sprite : public Asset {
  FALLLINE_ASSET(Sprite)

 public:
  Texture* image = nullptr;
  glm::vec4 region{0.0f};  // x, y from the top left, width, height; pixels
  SpriteSheet* sheet = nullptr;
  int32_t index = 0;  // in the sheet, when there is one

  SpriteFrame Frame() const;

  static void Describe(TypeBuilder<Sprite>& t) {
    t.Field("image", &Sprite::image)
        .Field("region", &Sprite::region)
        .Field("sheet", &Sprite::sheet)
        .Field("index", &Sprite::index);
  }
};

}  // namespace engine
