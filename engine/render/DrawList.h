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

// Pixels on the CPU, rows from the top: RGBA8, or one byte a pixel for coverage masks
// (font atlases), drawn as white with that byte as alpha. Bump `version` after changing
// `pixels`.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint64_t version = 1;
  int channels = 4;  // 4 (RGBA8) or 1 (coverage)
  // Set while the pixels of an image file wait for their first use (only its size is read
  // at load: a headless run never draws it); EnsurePixels decodes them.
  std::function<void(Image&)> pendingPixels;
};

// Decodes the image's pixels now if they were left for their first use.
inline void EnsurePixels(const Image& image) {
  if (!image.pendingPixels) return;
  Image& waiting = const_cast<Image&>(image);
  const std::function<void(Image&)> decode = std::move(waiting.pendingPixels);
  waiting.pendingPixels = nullptr;
  decode(waiting);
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
