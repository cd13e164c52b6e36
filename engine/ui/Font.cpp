#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Baked pixel sizes: text is drawn from the smallest one at or above its on-screen size,
// so it is only ever scaled down, by less than 1.5 times.
constexpr std::array<int, 9> kBakeSizes = {16, 24, 32, 48, 64, 96, 128, 192, 256};
constexpr int kPadding = 2;  // pixels of transparent border around each bitmap
// Atlas pages are one byte a pixel and this size (larger only for a glyph that would not
// fit), added as they fill: a few sizes of a font's digits and letters fit in one.
constexpr int kPageSize = 512;

struct Metric {
  int glyph = 0;
  int advance = 0;  // font units
};

// The glyphs of one baked size.
struct Face {
  int bakeSize = 0;
  float scale = 0.0f;                               // font units to pixels
  std::unordered_map<uint32_t, BakedGlyph> glyphs;  // node-based: references stay valid
};

// Where a glyph's bitmap went on its page, so the page can be baked again.
struct PlacedGlyph {
  int glyph = 0;
  float scale = 0.0f;
  int x = 0;  // the bitmap's top-left corner, inside the padding
  int y = 0;
  int width = 0;
  int height = 0;
};

// The atlas every size of a font shares: shelves of glyphs filled left to right, top to
// bottom, on pages that are added as the old ones fill up.
struct Atlas {
  std::vector<std::unique_ptr<Image>> pages;
  std::vector<std::vector<PlacedGlyph>> placed;  // per page
  int penX = 0;
  int penY = 0;
  int shelfHeight = 0;
};

}  // namespace

struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;
  float unitsPerEm = 1.0f;
  mutable std::unordered_map<uint32_t, Metric> metrics;
  mutable std::map<int, std::unique_ptr<Face>> faces;
  mutable Atlas atlas;
  bool loaded = false;

  const Metric& MetricOf(uint32_t codepoint) const {
    auto it = metrics.find(codepoint);
    if (it != metrics.end()) return it->second;
    Metric metric;
    if (loaded) {
      metric.glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
      int lsb = 0;
      stbtt_GetGlyphHMetrics(&info, metric.glyph, &metric.advance, &lsb);
    }
    return metrics.emplace(codepoint, metric).first->second;
  }

  Face& FaceOf(int bakeSize) const {
    auto& face = faces[bakeSize];
    if (!face) {
      face = std::make_unique<Face>();
      face->bakeSize = bakeSize;
      face->scale = static_cast<float>(bakeSize) / unitsPerEm;
    }
    return *face;
  }

  // Coverage only: the renderer draws it as white with the coverage for alpha, so
  // filtering at the edges never darkens the text.
  // The renderer lets go of a page's pixels once it has uploaded them; it asks for them
  // again only when it has lost the texture.
  void NewPage(int size) const {
    auto page = std::make_unique<Image>();
    page->width = page->height = size;
    page->channels = 1;
    page->pixels.assign(static_cast<size_t>(size) * size, 0);
    const size_t index = atlas.pages.size();
    page->remake = [this, index](Image& image) { BakePage(index, image); };
    atlas.pages.push_back(std::move(page));
    atlas.placed.emplace_back();
    atlas.penX = 0;
    atlas.penY = 0;
    atlas.shelfHeight = 0;
  }

  void Draw(const PlacedGlyph& placed, Image& page) const {
    stbtt_MakeGlyphBitmap(&info,
                          page.pixels.data() + static_cast<size_t>(placed.y) * page.width + placed.x,
                          placed.width, placed.height, page.width, placed.scale, placed.scale,
                          placed.glyph);
  }

  // Every glyph placed on a page, baked once more.
  void BakePage(size_t index, Image& page) const {
    page.pixels.assign(static_cast<size_t>(page.width) * page.height, 0);
    for (const PlacedGlyph& placed : atlas.placed[index]) Draw(placed, page);
    ++page.version;
  }

  BakedGlyph Bake(Face& face, uint32_t codepoint) const {
    BakedGlyph baked;
    if (!loaded) return baked;
    const int glyph = MetricOf(codepoint).glyph;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, glyph, face.scale, face.scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (w <= 0 || h <= 0) return baked;
    const int boxW = w + 2 * kPadding;
    const int boxH = h + 2 * kPadding;

    const int need = std::max(boxW, boxH);
    if (atlas.pages.empty()) NewPage(std::max(kPageSize, need));
    if (atlas.penX + boxW > atlas.pages.back()->width) {  // next shelf
      atlas.penX = 0;
      atlas.penY += atlas.shelfHeight;
      atlas.shelfHeight = 0;
    }
    if (atlas.penY + boxH > atlas.pages.back()->height) NewPage(std::max(kPageSize, need));
    Image& page = *atlas.pages.back();
    const int px = atlas.penX;
    const int py = atlas.penY;
    atlas.penX += boxW;
    atlas.shelfHeight = std::max(atlas.shelfHeight, boxH);

    const PlacedGlyph placed{glyph, face.scale, px + kPadding, py + kPadding, w, h};
    atlas.placed.back().push_back(placed);
    if (page.pixels.empty()) {
      // Uploaded already: only the new bitmap goes to the texture.
      ImagePatch patch{placed.x, placed.y, w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
      stbtt_MakeGlyphBitmap(&info, patch.pixels.data(), w, h, w, face.scale, face.scale, glyph);
      page.patches.push_back(std::move(patch));
    } else {
      Draw(placed, page);
    }
    ++page.version;

    const float size = static_cast<float>(page.width);
    baked.page = &page;
    baked.uvMin = {static_cast<float>(px) / size, static_cast<float>(py) / size};
    baked.uvMax = {static_cast<float>(px + boxW) / size, static_cast<float>(py + boxH) / size};
    // stb_truetype boxes run y down from the baseline.
    baked.offset = {static_cast<float>(x0 - kPadding), static_cast<float>(-y1 - kPadding)};
    baked.size = {static_cast<float>(boxW), static_cast<float>(boxH)};
    return baked;
  }
};

namespace {

// stb_truetype trusts the offsets inside a font file, so a damaged or cut-short file would
// make it read past the end. This checks what it reads: the table directory, the tables it
// uses, the glyph offsets and the character map's subtables, all inside the file. Returns
// what is wrong, or nothing.
std::string FontFileProblem(const std::vector<unsigned char>& d) {
  const uint64_t size = d.size();
  auto u16 = [&](uint64_t at) -> uint32_t {
    return at + 2 <= size ? static_cast<uint32_t>(d[at] << 8 | d[at + 1]) : 0;
  };
  auto u32 = [&](uint64_t at) -> uint32_t {
    return at + 4 <= size ? (u16(at) << 16 | u16(at + 2)) : 0;
  };
  if (size < 12) return "too short for a font";
  const uint32_t version = u32(0);
  if (version != 0x00010000 && version != 0x74727565 /* "true" */)
    return "not a TrueType font (a single font with TrueType outlines)";
  const uint32_t tableCount = u16(4);
  if (12 + 16 * uint64_t{tableCount} > size) return "its table directory runs past the end";
  struct Table {
    uint64_t offset = 0, length = 0;
    bool found = false;
  };
  std::map<std::string, Table> tables;
  for (uint32_t i = 0; i < tableCount; ++i) {
    const uint64_t record = 12 + 16 * uint64_t{i};
    const std::string tag(reinterpret_cast<const char*>(&d[record]), 4);
    const Table table{u32(record + 8), u32(record + 12), true};
    if (table.offset + table.length > size)
      return fmt::format("its table \"{}\" runs past the end", tag);
    tables[tag] = table;
  }
  for (const char* tag : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"})
    if (!tables[tag].found) return fmt::format("it has no table \"{}\"", tag);
  const Table head = tables["head"], hhea = tables["hhea"], hmtx = tables["hmtx"],
              maxp = tables["maxp"], loca = tables["loca"], glyf = tables["glyf"],
              cmap = tables["cmap"];
  if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
    return "a table is too short";
  const uint64_t glyphs = u16(maxp.offset + 4);
  const uint64_t longMetrics = u16(hhea.offset + 34);
  if (longMetrics == 0 ||
      hmtx.length < 4 * longMetrics + 2 * (glyphs > longMetrics ? glyphs - longMetrics : 0))
    return "its horizontal metrics are cut short";
  const bool longOffsets = u16(head.offset + 50) != 0;
  if (loca.length < (glyphs + 1) * (longOffsets ? 4 : 2)) return "its glyph index is cut short";
  for (uint64_t g = 0; g <= glyphs; ++g) {
    const uint64_t at =
        longOffsets ? u32(loca.offset + 4 * g) : uint64_t{u16(loca.offset + 2 * g)} * 2;
    if (at > glyf.length) return "a glyph lies outside its glyph table";
  }
  const uint64_t subtables = u16(cmap.offset + 2);
  if (4 + 8 * subtables > cmap.length) return "its character map is cut short";
  for (uint64_t i = 0; i < subtables; ++i) {
    const uint64_t at = u32(cmap.offset + 4 + 8 * i + 4);
    if (at + 8 > cmap.length) return "a character map lies outside its table";
    const uint32_t format = u16(cmap.offset + at);
    const uint64_t length = format >= 8 ? u32(cmap.offset + at + 4) : u16(cmap.offset + at + 2);
    if (at + length > cmap.length) return "a character map runs past its table";
  }
  return {};
}

}  // namespace

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::LoadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot be read", file.string()));
  auto font = std::make_unique<Font>();
  Impl& impl = *font->impl_;
  impl.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (const std::string problem = FontFileProblem(impl.data); !problem.empty())
    throw std::runtime_error(fmt::format("{}: not a usable font: {}", file.string(), problem));
  if (!stbtt_InitFont(&impl.info, impl.data.data(), 0))
    throw std::runtime_error(fmt::format("{}: not a TrueType font", file.string()));
  stbtt_GetFontVMetrics(&impl.info, &impl.ascent, &impl.descent, &impl.lineGap);
  impl.unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&impl.info, 1.0f);
  impl.loaded = true;
  return font;
}

float Font::Ascent(float size) const {
  return static_cast<float>(impl_->ascent) * size / impl_->unitsPerEm;
}
float Font::Descent(float size) const {
  return static_cast<float>(impl_->descent) * size / impl_->unitsPerEm;
}
float Font::LineHeight(float size) const {
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * size /
         impl_->unitsPerEm;
}

float Font::Advance(uint32_t codepoint, float size) const {
  return static_cast<float>(impl_->MetricOf(codepoint).advance) * size / impl_->unitsPerEm;
}

float Font::Kerning(uint32_t left, uint32_t right, float size) const {
  if (!impl_->loaded) return 0.0f;
  const int kern = stbtt_GetGlyphKernAdvance(&impl_->info, impl_->MetricOf(left).glyph,
                                             impl_->MetricOf(right).glyph);
  return static_cast<float>(kern) * size / impl_->unitsPerEm;
}

bool Font::HasGlyph(uint32_t codepoint) const {
  return impl_->MetricOf(codepoint).glyph != 0;
}

int Font::BakeSizeFor(float pixelsPerEm) {
  for (int size : kBakeSizes)
    if (static_cast<float>(size) >= pixelsPerEm) return size;
  return kBakeSizes.back();
}

const BakedGlyph& Font::Glyph(uint32_t codepoint, int bakeSize) const {
  Face& face = impl_->FaceOf(bakeSize);
  auto it = face.glyphs.find(codepoint);
  if (it != face.glyphs.end()) return it->second;
  return face.glyphs.emplace(codepoint, impl_->Bake(face, codepoint)).first->second;
}

std::vector<const Image*> Font::pages() const {
  std::vector<const Image*> all;
  for (const auto& page : impl_->atlas.pages) all.push_back(page.get());
  return all;
}

}  // namespace engine
