/*
 * Writes small content trees to a temporary folder, loads them and checks the objects and images
 * that come out. A scene goes from JSON through the content library into the engine, with meshes,
 * materials and textures resolved on the way. Pixels take a separate, later path: loading leaves
 * them empty, EnsurePixels fills them, DecodeAhead prepares them early and ReleasePixels drops
 * them. The render types have to be registered before the library loads, or their names in the
 * JSON would mean nothing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "engine/content/ContentLibrary.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderTypes.h"

namespace {

class RenderContentTest : public testing::Test {
 protected:
  // The random number in the folder's name keeps test processes that run at the same time apart.
  // The scene list names Main, so a test that loads the library writes scenes/Main.json itself.
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("fallline-render-content-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root);
    engine::RegisterRenderTypes(types);
    Write("scenes.json", R"({"scenes": ["Main"]})");
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Makes the parent folders first, because a file stream does not create them. The temporary
  // stream closes at the end of the statement, so the text is on disk before anything loads it.
  void Write(const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }

  std::filesystem::path root;
  engine::TypeRegistry types;
  engine::Engine engine;
};

TEST_F(RenderContentTest, MeshesMaterialsAndPngTexturesLoadFromContent) {
  engine::Image dot;
  dot.width = 2;
  dot.height = 1;
  // Two RGBA pixels, opaque red and half-transparent blue. Being coloured, they keep all four
  // channels when decoded.
  dot.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
  std::filesystem::create_directories(root / "textures");
  ASSERT_TRUE(engine::SavePng(root / "textures/dot.png", dot));

  Write("assets/tri.json", R"({"type": "Mesh", "positions": [[0, 0, 0], [0, 1, 0], [1, 0, 0]],
                               "uvs": [[0, 0], [0, 1], [1, 0]], "triangles": [0, 1, 2]})");
  Write("assets/glass.json", R"({"type": "Material", "color": [0.2, 0.4, 1, 0.5],
                                 "texture": "textures/dot.png", "blend": "Transparent",
                                 "lit": false})");
  // Assets are referred to by path without .json, while a texture keeps its extension. One
  // renderer takes its mesh from an asset, the other from a named primitive.
  Write("scenes/Main.json", R"({"objects": [
    {"name": "Shard", "components": [
      {"type": "MeshRenderer", "mesh": "assets/tri", "material": "assets/glass", "castShadow": true},
      {"type": "ParticleEmitter", "emissionRate": 40, "gravity": [0, -2, 0]}]},
    {"name": "Ball", "components": [{"type": "MeshRenderer", "primitive": "Sphere"}]}
  ]})");

  auto library = engine::ContentLibrary::Load(root, types);
  engine.SetSceneSource(library.get());
  engine.LoadSceneNow("Main");

  const auto* shard = engine.scene().Find("Shard")->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(shard, nullptr);
  ASSERT_NE(shard->mesh, nullptr);
  EXPECT_EQ(shard->mesh->positions.size(), 3u);
  EXPECT_EQ(shard->mesh->uvs[1], glm::vec2(0, 1));
  // Validate returns the text of a problem, so an empty string means the mesh is sound.
  EXPECT_EQ(shard->mesh->Validate(), "");
  EXPECT_TRUE(shard->castShadow);
  ASSERT_NE(shard->material, nullptr);
  EXPECT_EQ(shard->material->blend, engine::BlendMode::Transparent);
  EXPECT_FALSE(shard->material->lit);
  ASSERT_NE(shard->material->texture, nullptr);
  const engine::Image& image = shard->material->texture->image;
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 1);
  // The pixels are decoded when first drawn, not at load.
  EXPECT_TRUE(image.pixels.empty());
  // EnsurePixels fills the pixels and raises the version even through a const reference, so the
  // old version must be copied first. The rise tells a user of the image that its contents
  // changed.
  const uint64_t version = image.version;
  engine::EnsurePixels(image);
  EXPECT_EQ(image.pixels, dot.pixels);
  EXPECT_GT(image.version, version);

  const auto* spray = engine.scene().Find("Shard")->GetComponent<engine::ParticleEmitter>();
  EXPECT_EQ(spray->emissionRate, 40.0f);
  EXPECT_EQ(spray->gravity, glm::vec3(0, -2, 0));
  EXPECT_EQ(engine.scene().Find("Ball")->GetComponent<engine::MeshRenderer>()->primitive,
            engine::PrimitiveType::Sphere);
}

// An image decoded ahead on another thread is the one decoded on first use; once uploaded
// and let go, it decodes from its file again.
TEST_F(RenderContentTest, APngDecodedAheadIsTheSameAsOneDecodedWhenFirstUsed) {
  engine::Image tile;
  tile.width = 3;
  tile.height = 2;
  // The red values run 0, 40, up to 200, so every pixel differs and a swapped row or column would
  // show. None is white, which keeps the image at four channels.
  for (int i = 0; i < 6; ++i) tile.pixels.insert(tile.pixels.end(), {uint8_t(40 * i), 9, 200, 255});
  ASSERT_TRUE(engine::SavePng(root / "tile.png", tile));
  engine::Image ahead, later;
  ASSERT_TRUE(engine::LoadImageFileLazily(root / "tile.png", ahead));
  ASSERT_TRUE(engine::LoadImageFileLazily(root / "tile.png", later));
  // The early result is held aside: pixels stays empty until EnsurePixels takes it over.
  engine::DecodeAhead(ahead);
  engine::DecodeAhead(ahead);  // once is enough
  EXPECT_TRUE(ahead.pixels.empty());
  engine::EnsurePixels(ahead);
  engine::EnsurePixels(later);
  EXPECT_EQ(ahead.pixels, tile.pixels);
  EXPECT_EQ(later.pixels, tile.pixels);

  // After the release the pixels come from the file once more, so tile.png must still be there.
  engine::ReleasePixels(ahead);
  EXPECT_TRUE(ahead.pixels.empty());
  engine::EnsurePixels(ahead);
  EXPECT_EQ(ahead.pixels, tile.pixels);

  engine::DecodeAhead(tile);  // not from a file: nothing to do
  // 3 * 2 pixels of 4 bytes, untouched.
  EXPECT_EQ(tile.pixels.size(), 24u);
}

// A picture white all over with an alpha of its own (an icon sheet) decodes as its alpha
// alone, ahead or when first used; a pixel a shade off white keeps the picture whole.
TEST_F(RenderContentTest, AWhitePictureWithAlphaDecodesAsACoverageMask) {
  engine::Image icons;
  icons.width = icons.height = 2;
  icons.pixels = {255, 255, 255, 0, 255, 255, 255, 90, 255, 255, 255, 255, 255, 255, 255, 7};
  engine::Image tinted = icons;
  // Byte 6 is the blue of the second pixel (1 * 4 + 2). One step below 255 is enough to keep all
  // four channels.
  tinted.pixels[6] = 254;
  ASSERT_TRUE(engine::SavePng(root / "icons.png", icons));
  ASSERT_TRUE(engine::SavePng(root / "tinted.png", tinted));
  engine::Image ahead, later, whole;
  ASSERT_TRUE(engine::LoadImageFileLazily(root / "icons.png", ahead));
  ASSERT_TRUE(engine::LoadImageFileLazily(root / "icons.png", later));
  ASSERT_TRUE(engine::LoadImageFileLazily(root / "tinted.png", whole));
  engine::DecodeAhead(ahead);
  for (engine::Image* image : {&ahead, &later, &whole}) engine::EnsurePixels(*image);
  for (const engine::Image* mask : {&ahead, &later}) {
    EXPECT_EQ(mask->channels, 1);
    // One byte a pixel, the alphas of the four source pixels in order; the white is implied by
    // channels being 1.
    EXPECT_EQ(mask->pixels, (std::vector<uint8_t>{0, 90, 255, 7}));
  }
  EXPECT_EQ(whole.channels, 4);
  EXPECT_EQ(whole.pixels, tinted.pixels);
}

// The scene is empty and nothing refers to the picture, yet loading fails: textures are looked at
// during the load even though their pixels are decoded later.
TEST_F(RenderContentTest, AnUnreadablePngIsAContentErrorNamingTheFile) {
  Write("textures/broken.png", "not a picture");
  Write("scenes/Main.json", R"({"objects": []})");
  try {
    engine::ContentLibrary::Load(root, types);
    // FAIL returns from the test instead of throwing, so the catch below does not swallow it. An
    // exception of another type is not caught here and fails the test as well.
    FAIL() << "loaded without error";
  } catch (const engine::ContentError& error) {
    EXPECT_NE(std::string(error.what()).find("broken.png"), std::string::npos) << error.what();
  }
}

}  // namespace
