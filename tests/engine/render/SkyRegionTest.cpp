/*
 * Checks the rectangles in which the sky is drawn against a slow but exact answer. For several
 * cameras, SkyRegion::Find gets the boxes of a scene, and a ray through each pixel's centre then
 * tells whether a box is really seen there. The rectangles must lie inside the picture, must not
 * overlap, must reach each pixel that no box covers, and may spill onto covered pixels only up to
 * a share set per view.
 */
#include "engine/render/detail/SkyRegion.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::detail::PixelRect;
using engine::detail::SkyRegion;

constexpr glm::ivec2 kPicture{180, 320};

// Stretches and moves the unit cube around the origin, so in a box's own space its faces lie at
// -0.5 and 0.5 on each axis. Covered relies on that.
glm::mat4 Box(glm::vec3 center, glm::vec3 size) {
  return glm::scale(glm::translate(glm::mat4(1.0f), center), size);
}

// A course as the levels lay it out: snow tiles down the slope (-y, up is +z) between banks.
std::vector<glm::mat4> Slope(float tileLength = 40.0f, int tiles = 12) {
  std::vector<glm::mat4> boxes;
  for (int i = 0; i < tiles; ++i) {
    // With the defaults the tiles are centred at y = 0, -40 and so on to -440. The snow's top is
    // at z = 0, and the banks rise to z = 2.5 just outside its edges at x = -40 and 40.
    const float y = -tileLength * static_cast<float>(i);
    boxes.push_back(Box({0.0f, y, -0.5f}, {80.0f, tileLength, 1.0f}));
    boxes.push_back(Box({-41.5f, y, 1.0f}, {3.0f, tileLength, 3.0f}));
    boxes.push_back(Box({41.5f, y, 1.0f}, {3.0f, tileLength, 3.0f}));
  }
  boxes.push_back(Box({-8.0f, -345.0f, 1.0f}, {10.0f, 6.0f, 2.0f}));  // a ramp's block
  return boxes;
}

// Whether the view ray through a pixel's centre enters one of the boxes between the near and
// far planes: then one of the box's front faces is drawn there.
bool Covered(const glm::mat4& inverseViewProjection, const std::vector<glm::mat4>& boxes,
             glm::vec2 pixelCenter) {
  const glm::vec2 device = pixelCenter / glm::vec2(kPicture) * 2.0f - 1.0f;
  glm::vec4 nearPoint = inverseViewProjection * glm::vec4(device, -1.0f, 1.0f);
  glm::vec4 farPoint = inverseViewProjection * glm::vec4(device, 1.0f, 1.0f);
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  for (const glm::mat4& model : boxes) {
    // In the box's space the ray runs from the near plane at 0 to the far plane at 1. It hits the
    // box if the stretches in which it lies between each pair of faces have a part in common.
    const glm::mat4 toBox = glm::inverse(model);
    const glm::vec3 from(toBox * nearPoint);
    const glm::vec3 along = glm::vec3(toBox * farPoint) - from;
    float enter = -1e30f, leave = 1e30f;
    bool misses = false;
    for (int axis = 0; axis < 3 && !misses; ++axis) {
      // A ray parallel to these faces would divide by nearly zero; it is either between them all
      // the way or misses the box.
      if (std::abs(along[axis]) < 1e-12f) {
        misses = std::abs(from[axis]) > 0.5f;
        continue;
      }
      float a = (-0.5f - from[axis]) / along[axis], b = (0.5f - from[axis]) / along[axis];
      if (a > b) std::swap(a, b);
      enter = std::max(enter, a);
      leave = std::min(leave, b);
    }
    // An entry at or before 0 means the ray starts inside the box. The front face is then cut away
    // by the near plane, so the box does not count as drawn there.
    if (!misses && enter <= leave && enter > 0.0f && enter < 1.0f) return true;
  }
  return false;
}

struct View {
  std::string name;
  glm::vec3 eye, target, up;
  std::vector<glm::mat4> boxes;
  float mostExtraSky;  // the share of the picture the sky may take beyond what it must
};

TEST(SkyRegionTest, TheSkyReachesEveryPixelNoBoxCoversAndLittleElse) {
  // A limit of 1 switches the upper bound off, as no share can exceed it; those views test only
  // that nothing is left unpainted.
  const std::vector<View> views = {
      {"riding down the slope", {0, 9, 8}, {0, -25, 0}, {0, 0, 1}, Slope(), 0.15f},
      {"in the air over a ramp", {-8, -340, 14}, {-8, -400, 9}, {0, 0, 1}, Slope(), 0.15f},
      {"low over the snow, the tile under the camera cut by the near plane",
       {0, -50, 0.4f},
       {0, -70, 0.1f},
       {0, 0, 1},
       Slope(),
       0.15f},
      {"inside a bank", {41.5f, -60, 1.5f}, {20, -100, 0}, {0, 0, 1}, Slope(), 1.0f},
      {"rolled, looking up past the banks",
       {30, -30, 3},
       {-10, -90, 25},
       {0.6f, 0, 1},
       Slope(),
       1.0f},
      {"tiles a pixel apart far down", {0, 9, 8}, {0, -25, 0}, {0, 0, 1}, Slope(8.0f, 60), 0.3f},
      {"a slope reaching past the far plane",
       {0, 9, 8},
       {0, -25, 0},
       {0, 0, 1},
       {Box({0, -1000, -0.5f}, {80, 2000, 1})},
       1.0f},
      {"nothing but sky", {0, 0, 0}, {0, -10, 0}, {0, 0, 1}, {}, 1.0f},
  };
  // Shared by all the views, so anything left over from an earlier view would show up in a later
  // one.
  SkyRegion region;
  std::vector<PixelRect> rects;
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    const glm::mat4 viewProjection =
        glm::perspective(glm::radians(60.0f), static_cast<float>(kPicture.x) / kPicture.y, 0.3f,
                         400.0f) *
        glm::lookAt(view.eye, view.target, view.up);
    region.Find(viewProjection, kPicture, view.boxes, rects);

    std::vector<int> sky(static_cast<size_t>(kPicture.x) * kPicture.y, 0);
    for (const PixelRect& r : rects) {
      // The far edges are exclusive. This has to hold before the loop below, which uses the
      // coordinates as indices.
      ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= kPicture.x && r.y1 <= kPicture.y &&
                  r.x0 < r.x1 && r.y0 < r.y1)
          << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) ++sky[static_cast<size_t>(y) * kPicture.x + x];
    }
    const glm::mat4 inverse = glm::inverse(viewProjection);
    int skyPixels = 0, uncovered = 0, open = 0;
    for (int y = 0; y < kPicture.y; ++y) {
      for (int x = 0; x < kPicture.x; ++x) {
        const int times = sky[static_cast<size_t>(y) * kPicture.x + x];
        ASSERT_LE(times, 1) << "rectangles overlap at " << x << ", " << y;
        skyPixels += times;
        const bool covered = Covered(inverse, view.boxes, {x + 0.5f, y + 0.5f});
        if (times == 0 && !covered) ++uncovered;
        if (!covered) ++open;
      }
    }
    EXPECT_EQ(uncovered, 0) << "pixels that neither the sky nor a box would draw";
    // As the sky reaches all open pixels, the difference is what it paints in vain behind boxes. A
    // limit of 0.15 allows 8640 of the 57600 pixels.
    EXPECT_LE(static_cast<float>(skyPixels - open) / (kPicture.x * kPicture.y), view.mostExtraSky);
    if (view.boxes.empty()) {
      EXPECT_EQ(rects, (std::vector<PixelRect>{{0, 0, kPicture.x, kPicture.y}}));
    }
  }
}

}  // namespace
