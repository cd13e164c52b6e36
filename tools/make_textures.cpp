// Draws the game's surface textures into content/textures/*.png. Seeded, so a run writes
// the same files each time.
//
// snow.png: the grain of the snow, light enough to leave the snow white. It tiles without a
// seam and is laid once over each 80 x 40 unit snow tile (256 x 128 pixels: about 3 pixels
// a unit), so its soft patches and the grooves along the fall line slide past the rider
// and show the speed.

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/ImageFile.h"

namespace {

// A small seeded generator (xorshift64*), the same on every machine.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [0, 1).
  double Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
  }

 private:
  uint64_t state_;
};

// Value noise on a lattice of cells x cells that wraps round, so the texture tiles.
class TilingNoise {
 public:
  TilingNoise(int cellsX, int cellsY, uint64_t seed) : cx_(cellsX), cy_(cellsY) {
    Noise noise(seed);
    values_.resize(static_cast<size_t>(cx_ * cy_));
    for (double& v : values_) v = noise.Next();
  }
  // At (u, v) in [0, 1): smooth between the lattice's values.
  double At(double u, double v) const {
    const double x = u * cx_, y = v * cy_;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    const double a = Value(x0, y0), b = Value(x0 + 1, y0);
    const double c = Value(x0, y0 + 1), d = Value(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
  }

 private:
  static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
  double Value(int x, int y) const {
    x = ((x % cx_) + cx_) % cx_;
    y = ((y % cy_) + cy_) % cy_;
    return values_[static_cast<size_t>(y * cx_ + x)];
  }
  int cx_, cy_;
  std::vector<double> values_;
};

engine::Image Snow() {
  constexpr int kWidth = 256, kHeight = 128;
  std::vector<double> shade(static_cast<size_t>(kWidth * kHeight));
  const TilingNoise broad(8, 4, 11), fine(32, 16, 12);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
      // Soft drifts a few units across, and a fine grain over them.
      shade[static_cast<size_t>(y * kWidth + x)] =
          0.955 + 0.035 * broad.At(u, v) + 0.012 * fine.At(u, v);
    }
  }
  // Grooves along the fall line (the texture's rows run down the slope), a pixel wide and
  // a few units long, wrapping round the edges.
  Noise noise(13);
  for (int groove = 0; groove < 90; ++groove) {
    const int x = static_cast<int>(noise.Next() * kWidth);
    const int y = static_cast<int>(noise.Next() * kHeight);
    const int length = 6 + static_cast<int>(noise.Next() * 14);
    const double depth = 0.025 + 0.025 * noise.Next();
    for (int i = 0; i < length; ++i) {
      // Deepest in the middle, fading out at both ends.
      const double along = std::sin(3.14159265358979 * (i + 0.5) / length);
      double& s = shade[static_cast<size_t>(((y + i) % kHeight) * kWidth + x)];
      s -= depth * along;
    }
  }
  engine::Image image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.reserve(shade.size() * 4);
  for (double s : shade) {
    const auto level = static_cast<uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
    // A touch of blue in the shade, as snow has.
    const auto blue = static_cast<uint8_t>(std::lround(std::clamp(s + 0.02, 0.0, 1.0) * 255.0));
    image.pixels.insert(image.pixels.end(), {level, level, blue, 255});
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Draws the game's surface textures into PNG files"};
  std::string out = std::string(FALLLINE_SOURCE_DIR) + "/content/textures";
  app.add_option("--out", out, "Folder to write the .png files into");
  CLI11_PARSE(app, argc, argv);

  std::filesystem::create_directories(out);
  std::string error;
  const std::filesystem::path file = std::filesystem::path(out) / "snow.png";
  if (!engine::SavePng(file, Snow(), &error)) {
    fmt::print(stderr, "{}: {}\n", file.string(), error);
    return 1;
  }
  fmt::print("{}\n", file.string());
  return 0;
}
