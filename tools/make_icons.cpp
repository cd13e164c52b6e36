// Renders the game's icons from the Font Awesome font into one sprite sheet: white glyphs
// on transparent, one square cell each, numbered row by row. Writes icons.png and
// icons.json (index, name and glyph of each icon) to the output folder.
//
//   make_icons [--font FILE] [--out DIR] [--cell PIXELS]

#include <fmt/format.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Icon {
  const char* name;
  uint32_t codepoint;
};

// Indices 1 to 7 match the task kinds (CollectCheckpoints 1 ... FinishLevel 7), so a task
// kind's icon can be its number. New icons go at the end: content refers to the numbers.
constexpr Icon kIcons[] = {
    {"star", 0xF005},          // 0
    {"checkpoint", 0xF024},    // 1 flag
    {"air_time", 0xF072},      // 2 plane
    {"jump", 0xF148},          // 3 arrow up and over
    {"distance", 0xF07E},      // 4 double-headed arrow
    {"glide", 0xF1D8},         // 5 paper plane
    {"clock", 0xF017},         // 6
    {"finish", 0xF11E},        // 7 chequered flag
    {"home", 0xF015},          // 8
    {"replay", 0xF01E},        // 9
    {"next", 0xF051},          // 10
    {"play", 0xF04B},          // 11
    {"lock", 0xF023},          // 12
    {"check", 0xF00C},         // 13
    {"trophy", 0xF091},        // 14
    {"pointer", 0xF0D8},       // 15 caret pointing up
    {"speed", 0xF0E4},         // 16 gauge
    {"close", 0xF00D},         // 17
    {"pause", 0xF04C},         // 18
    {"sound", 0xF028},         // 19
    {"star_outline", 0xF006},  // 20
    {"snowflake", 0xF2DC},     // 21
    {"bolt", 0xF0E7},          // 22
    {"restart", 0xF021},       // 23
    {"pointer_down", 0xF0D7},  // 24 caret down: the checkpoint pointers
    {"gear", 0xF013},          // 25 settings
    {"times_circle", 0xF057},  // 26 a missed goal
};
constexpr int kColumns = 8;
constexpr float kMargin = 0.1f;  // of the cell, kept clear on every side

std::vector<unsigned char> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Renders the icon sprite sheet"};
  std::string fontPath = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf";
  std::string outDir = std::string(FALLLINE_SOURCE_DIR) + "/content/ui";
  int cell = 128;
  app.add_option("--font", fontPath, "the icon font (TrueType)");
  app.add_option("--out", outDir, "output folder");
  app.add_option("--cell", cell, "cell size in pixels")->check(CLI::Range(16, 1024));
  CLI11_PARSE(app, argc, argv);

  const std::vector<unsigned char> data = ReadFile(fontPath);
  stbtt_fontinfo font;
  if (data.empty() ||
      !stbtt_InitFont(&font, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
    fmt::print(stderr, "make_icons: {} is not a readable TrueType font\n", fontPath);
    return 1;
  }

  const int count = static_cast<int>(std::size(kIcons));
  const int rows = (count + kColumns - 1) / kColumns;
  const int width = kColumns * cell;
  const int height = rows * cell;
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;  // white, transparent

  const float inner = static_cast<float>(cell) * (1.0f - 2.0f * kMargin);
  std::vector<unsigned char> glyph;
  for (int i = 0; i < count; ++i) {
    const Icon& icon = kIcons[i];
    const int index = stbtt_FindGlyphIndex(&font, static_cast<int>(icon.codepoint));
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    if (index == 0 || !stbtt_GetGlyphBox(&font, index, &bx0, &by0, &bx1, &by1)) {
      fmt::print(stderr, "make_icons: the font has no glyph U+{:04X} for \"{}\"\n", icon.codepoint,
                 icon.name);
      return 1;
    }
    // Fit the outline's box, not the advance, so that every icon fills its cell alike.
    const float scale =
        std::min(inner / static_cast<float>(bx1 - bx0), inner / static_cast<float>(by1 - by0));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&font, index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0;
    const int h = y1 - y0;
    glyph.assign(static_cast<size_t>(w) * h, 0);
    stbtt_MakeGlyphBitmap(&font, glyph.data(), w, h, w, scale, scale, index);
    const int left = (i % kColumns) * cell + (cell - w) / 2;
    const int top = (i / kColumns) * cell + (cell - h) / 2;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t at = (static_cast<size_t>(top + y) * width + left + x) * 4;
        pixels[at + 3] = glyph[static_cast<size_t>(y) * w + x];
      }
    }
  }

  std::filesystem::create_directories(outDir);
  const std::string png = outDir + "/icons.png";
  if (!stbi_write_png(png.c_str(), width, height, 4, pixels.data(), width * 4)) {
    fmt::print(stderr, "make_icons: cannot write {}\n", png);
    return 1;
  }

  std::string json = fmt::format(
      "{{\n  \"image\": \"icons.png\",\n  \"cellSize\": {},\n  \"columns\": {},\n  \"tint\": "
      "true,\n"
      "  \"icons\": [\n",
      cell, kColumns);
  for (int i = 0; i < count; ++i) {
    json += fmt::format("    {{\"index\": {}, \"name\": \"{}\", \"glyph\": \"U+{:04X}\"}}{}\n", i,
                        kIcons[i].name, kIcons[i].codepoint, i + 1 < count ? "," : "");
  }
  json += "  ]\n}\n";
  const std::string listing = outDir + "/icons.json";
  std::ofstream out(listing);
  out << json;
  if (!out) {
    fmt::print(stderr, "make_icons: cannot write {}\n", listing);
    return 1;
  }
  fmt::print("make_icons: {} icons, {}x{} pixels, into {}\n", count, width, height, outDir);
  return 0;
}
