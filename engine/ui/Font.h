#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/render/DrawList.h"

namespace engine {

// A glyph's bitmap in one of a face's atlas pages. Offsets and sizes are in the face's
// pixels, y up from the baseline; the box includes a transparent border for filtering.
struct BakedGlyph {
  const Image* page = nullptr;  // null for glyphs with no outline (spaces)
  glm::vec2 uvMin{0.0f};        // top-left, image coordinates
  glm::vec2 uvMax{0.0f};        // bottom-right
  glm::vec2 offset{0.0f};       // bottom-left corner of the box from the pen on the baseline
  glm::vec2 size{0.0f};
};

// One TrueType font, loaded from a ".ttf" file. Metrics are exact at every size (they come
// from the outlines); bitmaps are baked with stb_truetype on first use for a few fixed pixel
// sizes, and drawn scaled from the nearest size at or above the one asked for. Every size
// shares one set of atlas pages of one byte a pixel (coverage, drawn as white with that
// alpha), added as they fill. Pages never move or shrink, so a Quad may keep pointing at
// one for the life of the font; a page's version goes up when glyphs are added to it. Once
// the renderer has uploaded a page and let its pixels go, new glyphs go to it as patches of
// their own size, and the page bakes all its glyphs again when the whole is asked for.
//
// Not thread-safe: metrics and bitmaps are cached on first use from the main thread.
class Font : public Asset {
  FALLLINE_ASSET(Font)

 public:
  Font();
  ~Font() override;

  // Reads a TrueType file; throws std::runtime_error naming the file when it is missing or
  // not a font.
  static std::unique_ptr<Font> LoadFile(const std::filesystem::path& file);

  // Metrics for a size in em units (a font size of 48 makes the em 48 units tall).
  float Ascent(float size) const;   // above the baseline, positive
  float Descent(float size) const;  // below the baseline, negative
  float LineHeight(float size) const;
  float Advance(uint32_t codepoint, float size) const;
  float Kerning(uint32_t left, uint32_t right, float size) const;
  bool HasGlyph(uint32_t codepoint) const;

  // The baked pixel size used for text drawn at `pixelsPerEm` screen pixels per em.
  static int BakeSizeFor(float pixelsPerEm);
  // The bitmap of a codepoint at a baked size (from BakeSizeFor), baking it if needed.
  // The reference stays valid for the life of the font.
  const BakedGlyph& Glyph(uint32_t codepoint, int bakeSize) const;

  // The atlas pages, shared by every baked size, for tools and tests.
  std::vector<const Image*> pages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
