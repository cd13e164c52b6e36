#pragma once

// The hand-over between modules that produce flat or world-space quads (the UI, text
// labels) and the renderer that draws them. Producers fill the lists on the CPU; the
// renderer uploads images when their version changes and draws the lists in order.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

// New pixels for a rectangle of an image whose CPU copy the renderer has let go.
struct ImagePatch {
  int x = 0;  // pixels from the left
  int y = 0;  // pixels from the top
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows from the top, the image's bytes a pixel
};

// Pixels on the CPU, rows from the top: RGBA8, or one byte a pixel for coverage masks
// (font atlases), drawn as white with that byte as alpha. Bump `version` after changing
// `pixels`.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint64_t version = 1;
  int channels = 4;  // 4 (RGBA8) or 1 (coverage)
  // Makes `pixels` again: decodes the image's file, bakes a font page's glyphs once more.
  // An image that has it is drawn from its texture alone: the renderer lets the CPU copy go
  // once it is uploaded and asks for the whole image again only when it has no texture for
  // it (the first draw, a new GL context, a texture freed while unused). Image files are
  // loaded with their pixels left to this, so a headless run never decodes them.
  std::function<void(Image&)> remake;
  // Changes made while the CPU copy is gone (while it is there, producers write into
  // `pixels`): the renderer uploads each rectangle into the texture and clears the list.
  std::vector<ImagePatch> patches;
};

// Makes the image's pixels again if they were let go (or never made) and it can.
inline void EnsurePixels(const Image& image) {
  if (!image.pixels.empty() || !image.remake) return;
  Image& waiting = const_cast<Image&>(image);
  waiting.remake(waiting);
  waiting.patches.clear();  // the whole image has them
  // One that cannot be made (its file gone or changed) is not tried every frame.
  if (waiting.pixels.empty()) waiting.remake = nullptr;
}

// Lets go of the CPU copy of an image that can make it again.
inline void ReleasePixels(const Image& image) {
  if (!image.remake) return;
  Image& uploaded = const_cast<Image&>(image);
  std::vector<uint8_t>().swap(uploaded.pixels);
  uploaded.patches.clear();
}

struct QuadVertex {
  glm::vec3 position{0.0f};  // screen pixels (origin bottom-left, z ignored) or world units
  glm::vec2 uv{0.0f};        // image coordinates, (0,0) top-left
  glm::vec4 color{1.0f};     // multiplies the image
};

// Four corners in order: bottom-left, bottom-right, top-right, top-left. `image` null
// draws flat colour.
struct Quad {
  QuadVertex corners[4];
  const Image* image = nullptr;
};

// Quads drawn in order, alpha blended, without depth testing for screen lists.
class DrawList {
 public:
  void Clear() { quads_.clear(); }
  void Add(const Quad& quad) { quads_.push_back(quad); }
  const std::vector<Quad>& quads() const { return quads_; }
  void Reserve(size_t count) { quads_.reserve(count); }

 private:
  std::vector<Quad> quads_;
};

}  // namespace engine
