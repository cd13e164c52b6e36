#pragma once

// Where the sky can show in a frame: the picture less what opaque boxes surely cover.
//
// The sky is filled before the opaque meshes, which overwrite it wherever they are drawn, so
// it only needs the pixels no opaque mesh reaches. A box is closed and convex: every pixel
// inside its outline on the screen is drawn by one of its front faces (or by something
// nearer). The region is found in bands of rows: in each, the columns that one box's outline
// covers from the band's top to its bottom, with a pixel to spare on every side; the rest of
// the band is sky. Anything this does not understand (other shapes, boxes reaching past the
// far plane) simply leaves the sky there.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace engine::detail {

// Rows per band.
inline constexpr int kSkyBandRows = 16;

// A rectangle of pixels, from the bottom left: columns [x0, x1), rows [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelRect&) const = default;
};

class SkyRegion {
 public:
  // `boxes`: the model matrices of opaque unit boxes (-0.5 to 0.5 on each axis) drawn this
  // frame with `viewProjection`, on a picture of `size` pixels. Fills `rects` (cleared
  // first) with the rectangles the sky must fill; they do not overlap.
  void Find(const glm::mat4& viewProjection, glm::ivec2 size, std::span<const glm::mat4> boxes,
            std::vector<PixelRect>& rects);

 private:
  struct Span {
    int band = 0;
    int x0 = 0, x1 = 0;  // columns [x0, x1) covered
  };
  void AddBox(const glm::mat4& clipFromBox, glm::ivec2 size, int bands);

  std::vector<Span> covered_;  // kept between frames
};

}  // namespace engine::detail
