// Writes the grooves drawn on the snow, content/assets/meshes/snow_marks_{1,2,3}.json: thin
// tapered strips along the fall line that slide past the rider and show the speed. Seeded,
// so a run writes the same files each time.
//
// Each mesh lies on the top face of one snow tile, a unit box scaled to 80 x 40 x 1 units:
// x and y in [-0.5, 0.5] of the tile, z just above its top face. Geometry rather than a
// texture: a few hundred small triangles cost far less to draw than a texture sampled over
// the whole slope.

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kTileWidth = 80.0f;   // world units across the slope (x)
constexpr float kTileLength = 40.0f;  // world units down it (y)
constexpr float kLift = 0.51f;        // tile units of z: 0.01 world units above the snow
constexpr int kGrooves = 70;

// A small seeded generator (xorshift64*), the same on every machine.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [lo, hi).
  float Uniform(float lo, float hi) {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const auto bits = static_cast<double>((state_ * 0x2545F4914F6CDD1Dull) >> 11);
    return lo + (hi - lo) * static_cast<float>(bits / 9007199254740992.0);
  }

 private:
  uint64_t state_;
};

std::string Marks(uint64_t seed) {
  Noise noise(seed);
  std::vector<float> positions;
  std::vector<int> triangles;
  for (int g = 0; g < kGrooves; ++g) {
    // In world units on the tile, then to tile units; kept off the tile's edges so that no
    // groove is cut at a seam.
    const float length = noise.Uniform(1.5f, 5.0f);
    const float width = noise.Uniform(0.1f, 0.18f);
    const float x = noise.Uniform(-kTileWidth * 0.5f + 1.0f, kTileWidth * 0.5f - 1.0f);
    const float y = noise.Uniform(-kTileLength * 0.5f + length, kTileLength * 0.5f - length);
    const float drift = noise.Uniform(-0.12f, 0.12f);  // not quite straight down
    const int first = static_cast<int>(positions.size() / 3);
    // A thin diamond: tip, side, tip, side; seen from above, counter-clockwise.
    const float corners[4][2] = {{x + drift, y + length * 0.5f},
                                 {x - width * 0.5f, y},
                                 {x - drift, y - length * 0.5f},
                                 {x + width * 0.5f, y}};
    for (const auto& c : corners)
      positions.insert(positions.end(), {c[0] / kTileWidth, c[1] / kTileLength, kLift});
    triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  std::string json = "{\"type\": \"Mesh\",\n \"positions\": [";
  for (size_t i = 0; i < positions.size(); i += 3)
    json += fmt::format("{}[{:.5f}, {:.5f}, {:.2f}]", i == 0 ? "" : ", ", positions[i],
                        positions[i + 1], positions[i + 2]);
  json += "],\n \"normals\": [";
  for (size_t i = 0; i < positions.size(); i += 3) json += i == 0 ? "[0, 0, 1]" : ", [0, 0, 1]";
  json += "],\n \"triangles\": [";
  for (size_t i = 0; i < triangles.size(); ++i)
    json += fmt::format("{}{}", i == 0 ? "" : ", ", triangles[i]);
  json += "]}\n";
  return json;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the meshes of the grooves drawn on the snow"};
  std::string out = std::string(FALLLINE_SOURCE_DIR) + "/content/assets/meshes";
  app.add_option("--out", out, "Folder to write the mesh files into");
  CLI11_PARSE(app, argc, argv);

  std::filesystem::create_directories(out);
  for (int variant = 1; variant <= 3; ++variant) {
    const std::filesystem::path file =
        std::filesystem::path(out) / fmt::format("snow_marks_{}.json", variant);
    std::ofstream(file) << Marks(static_cast<uint64_t>(variant) * 101);
    fmt::print("{}\n", file.string());
  }
  return 0;
}
