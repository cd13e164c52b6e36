#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "OffscreenFixture.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Light.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/ProgramBinaries.h"

using render_testing::Describe;
using render_testing::PixelAt;
using render_testing::Rgb;

namespace {

bool Reddish(Rgb c) {
  return c.r > 140 && c.g < 90 && c.b < 90;
}
bool Greenish(Rgb c) {
  return c.g > 110 && c.r < 90 && c.b < 90;
}
bool Blueish(Rgb c) {
  return c.b > 150 && c.b > c.r + 40;
}
bool Snowy(Rgb c) {
  return c.r > 180 && c.g > 180 && c.b > 180;
}
int Brightness(Rgb c) {
  return c.r + c.g + c.b;
}

// The pixels of two same-sized pictures whose red, green or blue differ by more than
// `threshold`.
int PixelsDiffering(const engine::Image& a, const engine::Image& b, int threshold) {
  int differing = 0;
  for (size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(a.pixels[i + c] - b.pixels[i + c]) > threshold) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

glm::ivec2 Pixel(const engine::Camera& camera, glm::vec3 world) {
  const glm::vec3 s = camera.WorldToScreenPoint(world);
  return {static_cast<int>(s.x), static_cast<int>(s.y)};
}

// The reference scene: a red box on snow with a green ball to its right, under a sky
// gradient, drawn through both GL dialects.
class SceneTest : public render_testing::OffscreenTest,
                  public testing::WithParamInterface<engine::GraphicsApiChoice> {};

TEST_P(SceneTest, ALitBoxOnSnowUnderTheSky) {
  Open(GetParam());
  engine::Camera& camera = AddCamera({0, 2, -6}, {10, 0, 0});
  camera.skyTopColor = {0.15f, 0.35f, 0.85f, 1.0f};
  camera.skyBottomColor = {0.8f, 0.88f, 1.0f, 1.0f};
  auto& sun = engine.scene().Spawn("Sun");
  sun.transform().SetLocalEulerAngles({50, 30, 0});
  sun.AddComponent<engine::DirectionalLight>();

  auto snow = Colour({0.95f, 0.96f, 1.0f, 1.0f});
  auto red = Colour({0.85f, 0.1f, 0.08f, 1.0f});
  auto green = Colour({0.1f, 0.7f, 0.15f, 1.0f});
  AddShape(engine::PrimitiveType::Plane, snow.get(), {0, 0, 10}, {4, 1, 4});
  AddShape(engine::PrimitiveType::Box, red.get(), {0, 0.5f, 0});
  AddShape(engine::PrimitiveType::Sphere, green.get(), {1.4f, 0.5f, 0});

  const engine::Image image = Frame();
  ASSERT_EQ(image.width, 360);
  ASSERT_EQ(image.height, 640);

  const glm::ivec2 box = Pixel(camera, {0, 0.5f, 0});
  const glm::ivec2 ball = Pixel(camera, {1.4f, 0.5f, 0});
  const glm::ivec2 ground = Pixel(camera, {-2, 0, -2});
  EXPECT_GT(ball.x, 180) << "the ball is right of centre";
  EXPECT_PRED1(Reddish, PixelAt(image, box.x, box.y)) << Describe(PixelAt(image, box.x, box.y));
  EXPECT_PRED1(Greenish, PixelAt(image, ball.x, ball.y))
      << Describe(PixelAt(image, ball.x, ball.y));
  EXPECT_PRED1(Snowy, PixelAt(image, ground.x, ground.y))
      << Describe(PixelAt(image, ground.x, ground.y));
  // Mirrored, the ball would sit where only snow is.
  EXPECT_PRED1(Snowy, PixelAt(image, 360 - ball.x, ball.y));

  // The sky: blue at the top, paler lower down, above the horizon.
  const Rgb top = PixelAt(image, 180, 639);
  EXPECT_PRED1(Blueish, top) << Describe(top);
  const Rgb lower = PixelAt(image, 180, Pixel(camera, {0, 0, 500}).y + 20);
  EXPECT_GT(Brightness(lower), Brightness(top) + 40) << Describe(lower);

  // Half-Lambert light: the box's sunlit top is brighter than its face towards the camera.
  const glm::ivec2 boxTop = Pixel(camera, {0, 1.0f, 0.2f});
  EXPECT_GT(PixelAt(image, boxTop.x, boxTop.y + 2).r, PixelAt(image, box.x, box.y).r);
}

INSTANTIATE_TEST_SUITE_P(BothDialects, SceneTest,
                         testing::Values(engine::GraphicsApiChoice::OpenGL33,
                                         engine::GraphicsApiChoice::OpenGLES30),
                         [](const testing::TestParamInfo<engine::GraphicsApiChoice>& info) {
                           return info.param == engine::GraphicsApiChoice::OpenGL33 ? "GL33"
                                                                                    : "GLES30";
                         });

class RenderTest : public render_testing::OffscreenTest {
 protected:
  void SetUp() override { Open(); }
};

engine::Quad Rect(glm::vec2 lo, glm::vec2 hi, glm::vec4 color, const engine::Image* image = nullptr,
                  float z = 0.0f) {
  engine::Quad q;
  q.corners[0] = {{lo.x, lo.y, z}, {0, 1}, color};
  q.corners[1] = {{hi.x, lo.y, z}, {1, 1}, color};
  q.corners[2] = {{hi.x, hi.y, z}, {1, 0}, color};
  q.corners[3] = {{lo.x, hi.y, z}, {0, 0}, color};
  q.image = image;
  return q;
}

TEST_F(RenderTest, AFixedRenderScaleKeepsTheFrameAndWhereTheScreenListsLand) {
  engine::DrawList list;
  list.Add(Rect({100, 200}, {300, 400}, {1, 0, 0, 1}));
  render->AddScreenList(&list);
  render->SetRenderScale({.fixed = 0.5f});
  EXPECT_EQ(render->renderScale(), 0.5f);
  const engine::Image image = Frame();
  EXPECT_EQ(image.width, 360);  // the scene is stretched over the whole screen
  EXPECT_EQ(image.height, 640);
  EXPECT_EQ(Describe(PixelAt(image, 200, 300)), "(255, 0, 0)");
  EXPECT_EQ(Describe(PixelAt(image, 99, 300)), "(0, 0, 0)") << "left of the quad";
  EXPECT_EQ(Describe(PixelAt(image, 200, 401)), "(0, 0, 0)") << "above the quad";

  render->SetRenderScale({.fixed = 0.01f});  // clamped to the smallest scale
  EXPECT_EQ(render->renderScale(), 0.25f);
  render->RemoveScreenList(&list);
}

TEST_F(RenderTest, ScreenListsDrawInPixelsFromTheBottomLeftAndFollowImageVersions) {
  engine::DrawList list;
  list.Add(Rect({100, 200}, {300, 400}, {1, 0, 0, 1}));
  engine::Image tile;
  tile.width = tile.height = 2;
  tile.pixels.assign(16, 0);
  for (int i = 0; i < 4; ++i) tile.pixels[i * 4 + 2] = tile.pixels[i * 4 + 3] = 255;  // blue
  list.Add(Rect({10, 500}, {60, 550}, {1, 1, 1, 1}, &tile));
  render->AddScreenList(&list);
  render->AddScreenList(&list);  // once is enough

  engine::Image image = Frame();
  EXPECT_EQ(Describe(PixelAt(image, 200, 300)), "(255, 0, 0)");
  EXPECT_EQ(Describe(PixelAt(image, 99, 300)), "(0, 0, 0)") << "left of the quad, no camera";
  EXPECT_EQ(Describe(PixelAt(image, 200, 401)), "(0, 0, 0)") << "above the quad";
  EXPECT_EQ(Describe(PixelAt(image, 35, 525)), "(0, 0, 255)");

  for (int i = 0; i < 4; ++i) {
    tile.pixels[i * 4 + 1] = 255;
    tile.pixels[i * 4 + 2] = 0;
  }
  ++tile.version;
  image = Frame();
  EXPECT_EQ(Describe(PixelAt(image, 35, 525)), "(0, 255, 0)") << "the new version is uploaded";

  render->RemoveScreenList(&list);
  image = Frame();
  EXPECT_EQ(Describe(PixelAt(image, 200, 300)), "(0, 0, 0)");
}

// Screen quads are batched by image, a large flat panel apart from textured quads and
// drawn without blending while its batch is all opaque: the picture is still each quad
// blended over the ones before it, in the list's order.
TEST_F(RenderTest, ScreenQuadsBlendInTheirListsOrderWhateverTheirBatches) {
  engine::Image tile;
  tile.width = tile.height = 2;
  tile.pixels.assign(16, 0);
  for (int i = 0; i < 4; ++i) tile.pixels[i * 4 + 2] = tile.pixels[i * 4 + 3] = 255;  // blue
  engine::DrawList list;
  list.Add(Rect({10, 10}, {100, 100}, {1, 1, 1, 1}, &tile));
  list.Add(Rect({0, 0}, {200, 200}, {1, 0, 0, 1}));           // an opaque panel over it
  list.Add(Rect({20, 20}, {40, 40}, {0, 1, 0, 0.5f}));        // half green over the panel
  list.Add(Rect({150, 150}, {190, 190}, {1, 1, 1, 0.5f}, &tile));  // half blue over it
  list.Add(Rect({300, 300}, {340, 340}, {1, 1, 1, 1}, &tile));
  list.Add(Rect({310, 310}, {320, 320}, {0, 0, 0, 0.5f}));    // small, into the tile's run
  render->AddScreenList(&list);

  const engine::Image image = Frame();
  auto near = [](Rgb c, Rgb want) {
    return std::abs(c.r - want.r) <= 2 && std::abs(c.g - want.g) <= 2 &&
           std::abs(c.b - want.b) <= 2;
  };
  const struct {
    glm::ivec2 at;
    Rgb want;
    const char* what;
  } cases[] = {
      {{50, 50}, {255, 0, 0}, "the panel hides the tile under it"},
      {{30, 30}, {128, 128, 0}, "half green blends over the panel"},
      {{170, 170}, {128, 0, 128}, "half blue blends over the panel"},
      {{330, 330}, {0, 0, 255}, "the tile"},
      {{315, 315}, {0, 0, 128}, "half black over the tile"},
      {{250, 250}, {0, 0, 0}, "nothing"},
  };
  for (const auto& c : cases) {
    const Rgb got = PixelAt(image, c.at.x, c.at.y);
    EXPECT_PRED2(near, got, c.want) << c.what << ": " << Describe(got);
  }
  render->RemoveScreenList(&list);
}

// An image that can make its pixels again is drawn from its texture alone: its CPU copy goes
// after the upload, changed rectangles go up on their own, and a new context makes it again.
TEST_F(RenderTest, AnImageThatCanBeMadeAgainLetsItsPixelsGoOnceUploaded) {
  engine::Image tile;
  tile.width = tile.height = 4;
  int remade = 0;
  tile.remake = [&remade](engine::Image& image) {
    ++remade;
    image.pixels.assign(64, 0);
    for (int i = 0; i < 16; ++i) image.pixels[i * 4 + 2] = image.pixels[i * 4 + 3] = 255;  // blue
  };
  engine::DrawList list;
  list.Add(Rect({0, 0}, {40, 40}, {1, 1, 1, 1}, &tile));
  render->AddScreenList(&list);

  engine::Image image = Frame();
  EXPECT_EQ(Describe(PixelAt(image, 5, 35)), "(0, 0, 255)");
  EXPECT_EQ(remade, 1);
  EXPECT_TRUE(tile.pixels.empty()) << "the driver has the pixels";

  // The top-left quarter turns red: only that rectangle is sent.
  engine::ImagePatch patch{0, 0, 2, 2, std::vector<uint8_t>(16, 0)};
  for (int i = 0; i < 4; ++i) patch.pixels[i * 4] = patch.pixels[i * 4 + 3] = 255;
  tile.patches.push_back(patch);
  ++tile.version;
  image = Frame();
  EXPECT_EQ(Describe(PixelAt(image, 5, 35)), "(255, 0, 0)") << "the patch, top left";
  EXPECT_EQ(Describe(PixelAt(image, 35, 5)), "(0, 0, 255)") << "the rest as it was";
  EXPECT_TRUE(tile.patches.empty());
  EXPECT_EQ(remade, 1);

  // A patch that does not fit makes the whole image again.
  tile.patches.push_back({3, 3, 2, 2, std::vector<uint8_t>(16, 255)});
  ++tile.version;
  image = Frame();
  EXPECT_EQ(remade, 2);
  EXPECT_EQ(Describe(PixelAt(image, 5, 35)), "(0, 0, 255)");

  // A new context has no texture: the image is made again for it.
  render->DetachContext();
  ASSERT_TRUE(render->AttachContext(*window));
  image = Frame();
  EXPECT_EQ(remade, 3);
  EXPECT_EQ(Describe(PixelAt(image, 35, 5)), "(0, 0, 255)");
  EXPECT_TRUE(tile.pixels.empty());
  render->RemoveScreenList(&list);
}

// A white picture with an alpha of its own, read from its file, is uploaded as its alpha
// alone and draws as its whole pixels do.
TEST_F(RenderTest, AWhitePictureFromItsFileDrawsAsItsWholePixelsDo) {
  engine::Image whole;
  whole.width = whole.height = 2;
  whole.pixels.assign(16, 255);
  for (int i = 0; i < 4; ++i) whole.pixels[i * 4 + 3] = static_cast<uint8_t>(60 * i);
  const auto file = std::filesystem::temp_directory_path() /
                    ("fallline-icons-" + std::to_string(std::random_device{}()) + ".png");
  ASSERT_TRUE(engine::SavePng(file, whole));
  engine::Image fromFile;
  ASSERT_TRUE(engine::LoadImageFileLazily(file, fromFile));
  engine::DrawList list;
  list.Add(Rect({0, 0}, {200, 100}, {0.8f, 0.1f, 0.1f, 1}));
  list.Add(Rect({0, 0}, {100, 100}, {1, 1, 1, 1}, &whole));
  list.Add(Rect({100, 0}, {200, 100}, {1, 1, 1, 1}, &fromFile));
  render->AddScreenList(&list);
  const engine::Image image = Frame();
  EXPECT_EQ(fromFile.channels, 1);
  for (int y : {10, 40, 60, 90}) {
    for (int x : {10, 40, 60, 90})
      EXPECT_EQ(Describe(PixelAt(image, x + 100, y)), Describe(PixelAt(image, x, y))) << x << y;
  }
  render->RemoveScreenList(&list);
  std::filesystem::remove(file);
}

TEST_F(RenderTest, WorldListsSitInTheSceneBehindNearerGeometry) {
  engine::Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0});
  camera.clear = engine::CameraClear::Color;
  camera.backgroundColor = {0, 0, 0, 1};
  auto white = Colour({1, 1, 1, 1}, false);
  AddShape(engine::PrimitiveType::Quad, white.get(), {0.5f, 0, -1},
           {1, 4, 1});  // nearer, right half

  engine::DrawList label;
  label.Add(Rect({-1, -1}, {1, 1}, {1, 0, 0, 1}, nullptr, 2.0f));  // a world square at z = 2
  render->AddWorldList(&label);

  const engine::Image image = Frame();
  const glm::ivec2 left = Pixel(camera, {-0.5f, 0, 2});
  const glm::ivec2 right = Pixel(camera, {0.5f, 0, 2});
  EXPECT_EQ(Describe(PixelAt(image, left.x, left.y)), "(255, 0, 0)");
  EXPECT_EQ(Describe(PixelAt(image, right.x, right.y)), "(255, 255, 255)") << "hidden by the quad";
}

// A textured mesh drawn among untextured ones (its own program, switched to mid-frame) takes
// the frame's camera like the others and shows its texture.
TEST_F(RenderTest, ATexturedMeshAmongUntexturedOnesSitsWhereItsCameraPutsIt) {
  engine::Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0});
  camera.clear = engine::CameraClear::Color;
  camera.backgroundColor = {0, 0, 0, 1};
  auto white = Colour({1, 1, 1, 1}, false);
  AddShape(engine::PrimitiveType::Quad, white.get(), {-1, 0, 0}, {1, 1, 1});
  engine::Texture red;
  red.image.width = red.image.height = 1;
  red.image.pixels = {255, 0, 0, 255};
  auto textured = Colour({1, 1, 1, 1}, false);
  textured->texture = &red;
  AddShape(engine::PrimitiveType::Quad, textured.get(), {1, 0, 0}, {1, 1, 1});

  for (int frame = 0; frame < 2; ++frame) {
    const engine::Image image = Frame();
    const glm::ivec2 left = Pixel(camera, {-1, 0, 0});
    const glm::ivec2 right = Pixel(camera, {1, 0, 0});
    EXPECT_EQ(Describe(PixelAt(image, left.x, left.y)), "(255, 255, 255)") << "frame " << frame;
    EXPECT_EQ(Describe(PixelAt(image, right.x, right.y)), "(255, 0, 0)") << "frame " << frame;
    const glm::ivec2 between = Pixel(camera, {0, 0, 0});
    EXPECT_EQ(Describe(PixelAt(image, between.x, between.y)), "(0, 0, 0)") << "frame " << frame;
  }
}

TEST_F(RenderTest, SetColorChangesOneRendererNotTheSharedMaterial) {
  AddCamera({0, 0, -5}, {0, 0, 0});
  auto shared = Colour({1, 1, 1, 1}, false);
  auto& left = AddShape(engine::PrimitiveType::Box, shared.get(), {-1, 0, 0});
  AddShape(engine::PrimitiveType::Box, shared.get(), {1, 0, 0});
  left.SetColor({0, 0, 1, 1});

  const engine::Image image = Frame();
  const engine::Camera& camera = *render->activeCamera();
  const glm::ivec2 l = Pixel(camera, {-1, 0, -0.5f}), r = Pixel(camera, {1, 0, -0.5f});
  EXPECT_EQ(Describe(PixelAt(image, l.x, l.y)), "(0, 0, 255)");
  EXPECT_EQ(Describe(PixelAt(image, r.x, r.y)), "(255, 255, 255)");
  EXPECT_EQ(shared->color, glm::vec4(1, 1, 1, 1));
}

// Meshes that stand still are merged into a few draws; the picture stays the same, and a
// mesh that moves or changes colour shows it at the very next frame.
TEST_F(RenderTest, StillMeshesMergeWithoutChangingThePictureAndLeaveWhenTheyChange) {
  engine::Camera& camera = AddCamera({0, 3, -8}, {15, 0, 0});
  auto& sun = engine.scene().Spawn("Sun");
  sun.transform().SetLocalEulerAngles({50, 30, 0});
  sun.AddComponent<engine::DirectionalLight>();
  auto snow = Colour({0.95f, 0.96f, 1.0f, 1.0f});
  auto pine = Colour({0.12f, 0.42f, 0.26f, 1.0f});
  auto rock = Colour({0.42f, 0.44f, 0.48f, 1.0f});
  AddShape(engine::PrimitiveType::Plane, snow.get(), {0, 0, 10}, {4, 1, 4});
  for (int i = 0; i < 6; ++i) {
    AddShape(engine::PrimitiveType::Cone, pine.get(), {-3.0f + 1.2f * i, 1, 4.0f + 3.0f * i},
             {1, 2, 1});
  }
  auto& ball = AddShape(engine::PrimitiveType::Sphere, rock.get(), {1.5f, 0.5f, 0});

  const engine::Image first = Frame();
  const int firstDraws = render->lastFrameStats().drawCalls;
  engine::Image merged;
  for (int i = 0; i < 40; ++i) merged = Frame();
  EXPECT_LT(render->lastFrameStats().drawCalls, firstDraws - 4);
  // Far shapes are merged with fewer segments: their outlines move by under half a pixel,
  // which turns a few edge pixels and nothing else.
  const int differing = PixelsDiffering(first, merged, 12);
  EXPECT_LE(differing, 100) << "of " << first.pixels.size() / 4 << " pixels";

  const glm::ivec2 was = Pixel(camera, {1.5f, 0.5f, 0});
  ball.transform().SetLocalPosition({-1.5f, 0.5f, 0});
  ball.SetColor({1, 0, 0, 1});
  const engine::Image moved = Frame();
  const glm::ivec2 now = Pixel(camera, {-1.5f, 0.5f, 0});
  EXPECT_PRED1(Snowy, PixelAt(moved, was.x, was.y)) << Describe(PixelAt(moved, was.x, was.y));
  EXPECT_PRED1(Reddish, PixelAt(moved, now.x, now.y)) << Describe(PixelAt(moved, now.x, now.y));
}

// A merged cell leaves out the faces that lie wholly inside another of its closed shapes (a
// box in a box, the bottom of a block sunk into another); every face with a corner outside
// stays, so the picture is the one the shapes make drawn one by one.
TEST_F(RenderTest, MergedCellsLeaveOutOnlyFacesInsideAnotherOfTheirShapes) {
  AddCamera({4, 3, 0}, {25, 0, 0});
  auto grey = Colour({0.5f, 0.52f, 0.56f, 1.0f});
  auto red = Colour({0.85f, 0.1f, 0.08f, 1.0f});
  auto blue = Colour({0.2f, 0.3f, 0.9f, 1.0f});
  AddShape(engine::PrimitiveType::Box, grey.get(), {3, 1, 6}, {2, 2, 2});
  AddShape(engine::PrimitiveType::Box, red.get(), {3, 1, 6}, {0.5f, 0.5f, 0.5f});  // inside
  AddShape(engine::PrimitiveType::Box, grey.get(), {5.5f, 1, 6}, {2, 2, 2});
  // Its bottom face inside the grey block, its sides half out of it.
  AddShape(engine::PrimitiveType::Box, blue.get(), {5.5f, 2, 6}, {1, 1.5f, 1});

  const engine::Image first = Frame();
  const int firstTriangles = render->lastFrameStats().triangles;
  const int firstDraws = render->lastFrameStats().drawCalls;
  engine::Image merged;
  for (int i = 0; i < 40; ++i) merged = Frame();
  ASSERT_LT(render->lastFrameStats().drawCalls, firstDraws) << "the shapes are merged";
  EXPECT_EQ(render->lastFrameStats().triangles, firstTriangles - 12 - 2);
  const int differing = PixelsDiffering(first, merged, 12);
  EXPECT_LE(differing, 10) << "of " << first.pixels.size() / 4 << " pixels";
}

// A round shape drawn on its own keeps every segment while it is large on the screen and
// is drawn with fewer once it is small.
TEST_F(RenderTest, RoundShapesGetFewerSegmentsOnlyWhenSmallOnTheScreen) {
  AddCamera({0, 0, 0}, {0, 0, 0});
  auto red = Colour({0.85f, 0.1f, 0.08f, 1.0f});
  auto& ball = AddShape(engine::PrimitiveType::Sphere, red.get(), {0, 0, 4}, {2, 2, 2});
  const auto full = static_cast<int>(engine::BuildPrimitive(engine::PrimitiveType::Sphere)
                                         .triangles.size() / 3);

  engine::Image image = Frame();
  EXPECT_EQ(render->lastFrameStats().triangles, full);
  EXPECT_PRED1(Reddish, PixelAt(image, 180, 320 + 100)) << Describe(PixelAt(image, 180, 420));

  ball.transform().SetLocalPosition({0, 0, 80});
  image = Frame();
  EXPECT_LT(render->lastFrameStats().triangles, full / 2);
  EXPECT_PRED1(Reddish, PixelAt(image, 180, 320)) << Describe(PixelAt(image, 180, 320));
}

TEST_F(RenderTest, DynamicMeshShowsFromBothSidesAndMovesWhenRewritten) {
  engine::Camera& camera = AddCamera({0, 0, -5}, {0, 0, 0});
  auto magenta = Colour({1, 0, 1, 1}, false);
  auto& mesh = engine.scene().Spawn("Trail").AddComponent<engine::DynamicMesh>();
  mesh.material = magenta.get();
  const std::vector<int32_t> facing{0, 1, 2, 0, 2, 3};
  const std::vector<int32_t> away{0, 2, 1, 0, 3, 2};  // a ribbon is seen from either side
  auto square = [&](float x) {
    const std::vector<glm::vec3> v{
        {x - 0.5f, -0.5f, 0}, {x - 0.5f, 0.5f, 0}, {x + 0.5f, 0.5f, 0}, {x + 0.5f, -0.5f, 0}};
    return v;
  };
  ASSERT_TRUE(mesh.SetData(square(-1.0f), away));
  engine::Image image = Frame();
  glm::ivec2 at = Pixel(camera, {-1, 0, 0});
  EXPECT_EQ(Describe(PixelAt(image, at.x, at.y)), "(255, 0, 255)");

  ASSERT_TRUE(mesh.SetData(square(1.0f), facing));
  image = Frame();
  EXPECT_NE(Describe(PixelAt(image, at.x, at.y)), "(255, 0, 255)") << "the old place is empty";
  at = Pixel(camera, {1, 0, 0});
  EXPECT_EQ(Describe(PixelAt(image, at.x, at.y)), "(255, 0, 255)");
}

TEST_F(RenderTest, FullyFoggedGeometryMeltsIntoTheSky) {
  engine::Camera& camera = AddCamera({0, 0, 0}, {0, 0, 0});
  camera.fog = true;
  camera.fogStart = 5.0f;
  camera.fogEnd = 20.0f;
  auto red = Colour({1, 0, 0, 1});
  AddShape(engine::PrimitiveType::Box, red.get(), {0, 0, 40}, {8, 8, 1});  // past the fog
  AddShape(engine::PrimitiveType::Box, red.get(), {-0.6f, 0, 3}, {0.5f, 0.5f, 0.5f});  // before it

  const engine::Image image = Frame();
  const glm::ivec2 far = Pixel(camera, {0, 0, 39.5f});
  const Rgb fogged = PixelAt(image, far.x, far.y);
  const Rgb sky = PixelAt(image, 357, far.y);  // same row, nothing there
  EXPECT_NEAR(fogged.r, sky.r, 2) << Describe(fogged) << " vs " << Describe(sky);
  EXPECT_NEAR(fogged.g, sky.g, 2);
  EXPECT_NEAR(fogged.b, sky.b, 2);
  const glm::ivec2 near = Pixel(camera, {-0.6f, 0, 2.75f});
  EXPECT_PRED1(Reddish, PixelAt(image, near.x, near.y)) << Describe(PixelAt(image, near.x, near.y));
}

// A context whose depth buffer has 32 bits keeps the depth from frame to frame instead of
// clearing it; what each frame shows must not depend on what the last one left there.
class KeptDepthTest : public render_testing::OffscreenTest {
 protected:
  void SetUp() override { Open(engine::GraphicsApiChoice::OpenGL33, {360, 640}, 32); }
  // Only a software rasteriser leaves the depth uncleared; elsewhere the pictures must hold
  // all the same.
  static bool KeepsDepthHere() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view name = renderer ? renderer : "";
    return name.find("llvmpipe") != std::string_view::npos ||
           name.find("softpipe") != std::string_view::npos;
  }
};

TEST_F(KeptDepthTest, EachFrameShowsItsOwnSceneWhateverTheLastOneLeftInTheDepth) {
  engine::Camera& camera = AddCamera({0, 0, 0}, {0, 0, 0});
  auto snow = Colour({0.9f, 0.9f, 0.95f, 1});
  auto red = Colour({1, 0, 0, 1});
  auto green = Colour({0, 1, 0, 1});
  AddShape(engine::PrimitiveType::Box, snow.get(), {0, -3, 30}, {40, 1, 60});  // the ground
  engine::MeshRenderer& near = AddShape(engine::PrimitiveType::Box, red.get(), {0, 0, 4});
  engine::MeshRenderer& far =
      AddShape(engine::PrimitiveType::Box, green.get(), {100, 0, 12}, {3, 3, 3});
  const glm::ivec2 middle = Pixel(camera, {0, 0, 12});
  const auto moveTo = [](engine::MeshRenderer& r, glm::vec3 p) {
    r.transform().SetLocalPosition(p);
  };

  // The near box, then the sky where it was, then a farther box there: in the third frame
  // the pixel holds what the first left unless the second wrote the sky's depth.
  EXPECT_PRED1(Reddish, PixelAt(Frame(), middle.x, middle.y));
  moveTo(near, {100, 0, 4});
  engine::Image image = Frame();
  EXPECT_EQ(render->lastFrameStats().depthKept, KeepsDepthHere());
  EXPECT_PRED1(Blueish, PixelAt(image, middle.x, middle.y))
      << Describe(PixelAt(image, middle.x, middle.y));
  moveTo(far, {0, 0, 12});
  image = Frame();
  EXPECT_PRED1(Greenish, PixelAt(image, middle.x, middle.y))
      << Describe(PixelAt(image, middle.x, middle.y));
  // And back: the near box in front of the far one, whichever half of the depth range the
  // frame draws in.
  for (int frame = 0; frame < 2; ++frame) {
    moveTo(near, {0, 0, 4 + 0.1f * frame});
    image = Frame();
    EXPECT_EQ(render->lastFrameStats().depthKept, KeepsDepthHere());
    EXPECT_PRED1(Reddish, PixelAt(image, middle.x, middle.y)) << frame;
    const glm::ivec2 ground = Pixel(camera, {0, -3, 20});
    EXPECT_FALSE(Blueish(PixelAt(image, ground.x, ground.y))) << "the ground drawn: " << frame;
  }
}

TEST_F(RenderTest, ShadowCastersDarkenTheGroundAlongTheLight) {
  engine::Camera& camera = AddCamera({0, 6, -6}, {45, 0, 0});
  auto& sun = engine.scene().Spawn("Sun");
  sun.transform().SetLocalEulerAngles({90, 0, 0});  // straight down
  sun.AddComponent<engine::DirectionalLight>();
  auto snow = Colour({1, 1, 1, 1});
  AddShape(engine::PrimitiveType::Plane, snow.get(), {0, 0, 0});
  auto& ball = AddShape(engine::PrimitiveType::Sphere, snow.get(), {-1.5f, 0.8f, 0});
  ball.castShadow = true;
  AddShape(engine::PrimitiveType::Sphere, snow.get(), {1.5f, 0.8f, 0});  // casts none

  const engine::Image image = Frame();
  // Ground just in front of each ball (towards the camera), inside the shadow's radius.
  const glm::ivec2 under = Pixel(camera, {-1.5f, 0, -0.4f});
  const glm::ivec2 open = Pixel(camera, {1.5f, 0, -0.4f});
  EXPECT_LT(Brightness(PixelAt(image, under.x, under.y)) + 60,
            Brightness(PixelAt(image, open.x, open.y)))
      << Describe(PixelAt(image, under.x, under.y)) << " vs "
      << Describe(PixelAt(image, open.x, open.y));
}

TEST(ScreenshotTest, WritesTheFrameAsAnUprightPngOfTheScreenSize) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::Engine engine;
  engine::WindowOptions options;
  options.offscreen = true;  // the default 720 x 1280 portrait window
  std::string error;
  auto window = engine::SdlWindow::Open(options, &error);
  ASSERT_NE(window, nullptr) << error;
  engine.SetScreenSize(window->drawableSize());
  auto& render = engine.RequireSystem<engine::RenderSystem>();
  ASSERT_TRUE(render.AttachContext(*window)) << render.lastError();

  // Built piece by piece: GCC 12 warns falsely on `"literal" + std::string` here.
  std::string name = "fallline-shot-";
  name += std::to_string(std::random_device{}());
  name += ".png";
  const auto file = std::filesystem::temp_directory_path() / name;
  EXPECT_FALSE(render.SaveScreenshot(file)) << "nothing rendered yet";

  engine::DrawList list;
  list.Add(Rect({0, 1180}, {720, 1280}, {1, 0, 0, 1}));  // a red band along the top
  render.AddScreenList(&list);
  engine.Tick(1.0f / 60.0f);
  ASSERT_TRUE(render.SaveScreenshot(file));

  engine::Image png;
  ASSERT_TRUE(engine::LoadImageFile(file, png));
  std::filesystem::remove(file);
  EXPECT_EQ(png.width, 720);
  EXPECT_EQ(png.height, 1280);
  // Rows run from the top in the file: the band is in the first rows.
  EXPECT_EQ(png.pixels[0], 255);
  EXPECT_EQ(png.pixels[3], 255) << "opaque";
  EXPECT_EQ(png.pixels[(1279 * 720) * 4], 0);
  EXPECT_EQ(png.pixels[(1279 * 720) * 4 + 3], 255);
}

}  // namespace

// The small offscreen window the kept-programs tests draw in.
std::unique_ptr<engine::SdlWindow> OpenSmallOffscreenWindow(std::string& error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::WindowOptions options;
  options.offscreen = true;
  options.size = glm::ivec2(180, 320);
  return engine::SdlWindow::Open(options, &error);
}

// A lit box under the sky, a textured and a flat quad over it, drawn by a renderer of its
// own that keeps its programs in `programFile` (empty: none kept).
engine::Image DrawWithPrograms(const std::filesystem::path& programFile) {
  std::string error;
  auto window = OpenSmallOffscreenWindow(error);
  EXPECT_NE(window, nullptr) << error;
  if (!window) return {};
  engine::Image image;
  {
    engine::Engine engine;
    engine.SetScreenSize(window->drawableSize());
    auto& render = engine.RequireSystem<engine::RenderSystem>();
    render.SetProgramFile(programFile);
    EXPECT_TRUE(render.AttachContext(*window)) << render.lastError();
    auto& camera = engine.scene().Spawn("Camera");
    camera.transform().SetLocalPosition({0, 2, -6});
    camera.transform().SetLocalEulerAngles({10, 0, 0});
    camera.AddComponent<engine::Camera>();
    auto& sun = engine.scene().Spawn("Sun");
    sun.transform().SetLocalEulerAngles({50, 30, 0});
    sun.AddComponent<engine::DirectionalLight>();
    engine::Material red;
    red.color = {0.85f, 0.1f, 0.08f, 1.0f};
    auto& box = engine.scene().Spawn("Box");
    auto& shape = box.AddComponent<engine::MeshRenderer>();
    shape.primitive = engine::PrimitiveType::Box;
    shape.material = &red;
    engine::Image checks;
    checks.width = checks.height = 2;
    checks.pixels = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    engine::DrawList list;
    list.Add(Rect({10, 10}, {90, 90}, {1, 1, 1, 1}, &checks));
    list.Add(Rect({100, 10}, {170, 90}, {0, 0.5f, 1, 0.5f}));
    render.AddScreenList(&list);
    engine.Tick(1.0f / 60.0f);
    EXPECT_TRUE(render.ReadFrame(image));
    render.RemoveScreenList(&list);
  }
  return image;
}

// Programs kept from a run are loaded by the next instead of compiled, and draw the same
// picture; a kept program the driver refuses is compiled again and kept anew.
TEST(ProgramFileTest, KeptProgramsDrawTheSamePictureAndRefusedOnesAreCompiledAgain) {
  namespace fs = std::filesystem;
  std::string name = "fallline-programs-";
  name += std::to_string(std::random_device{}());
  const fs::path file = fs::temp_directory_path() / name;
  const engine::Image compiled = DrawWithPrograms({});
  ASSERT_FALSE(compiled.pixels.empty());

  EXPECT_EQ(DrawWithPrograms(file).pixels, compiled.pixels) << "compiled, then kept";
  ASSERT_TRUE(fs::exists(file));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(file, old);
  EXPECT_EQ(DrawWithPrograms(file).pixels, compiled.pixels) << "loaded";
  EXPECT_EQ(fs::last_write_time(file), old) << "nothing was compiled, so nothing rewritten";

  // Every program's bytes spoilt, the file's own layout kept: the driver refuses them.
  std::vector<uint8_t> bytes(fs::file_size(file));
  std::ifstream(file, std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key |= static_cast<uint64_t>(bytes[8 + i]) << (8 * i);
  auto programs = engine::detail::ParseProgramBinaries(bytes, key);
  ASSERT_TRUE(programs.has_value());
  EXPECT_EQ(programs->size(), 7u) << "every program the first frame needs";
  for (auto& [program, binary] : *programs)
    for (size_t i = 0; i < binary.bytes.size(); i += 5) binary.bytes[i] ^= 0x5a;
  bytes = engine::detail::SerialiseProgramBinaries(key, *programs);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::last_write_time(file, old);
  EXPECT_EQ(DrawWithPrograms(file).pixels, compiled.pixels) << "refused, compiled again";
  EXPECT_NE(fs::last_write_time(file), old) << "kept anew";
  EXPECT_EQ(DrawWithPrograms(file).pixels, compiled.pixels);
  fs::remove(file);
}

// A lower scale found slower is kept with the programs for the window size it was found at,
// and a later start on the same driver finds it.
TEST(ProgramFileTest, ALowerScaleFoundSlowerIsKeptForItsWindowSize) {
  namespace fs = std::filesystem;
  const fs::path file =
      fs::temp_directory_path() / ("fallline-programs-" + std::to_string(std::random_device{}()));
  std::string error;
  auto window = OpenSmallOffscreenWindow(error);
  ASSERT_NE(window, nullptr) << error;
  window->MakeCurrent();
  for (int run = 0; run < 2; ++run) {
    engine::detail::GlRenderer gl;
    ASSERT_TRUE(gl.Init(window->api(), file, error)) << error;
    EXPECT_EQ(gl.LowerScaleWasSlower({720, 1280}), run == 1) << run;
    EXPECT_FALSE(gl.LowerScaleWasSlower({1280, 720})) << run;
    if (run == 0) gl.NoteLowerScaleSlower({720, 1280});
    gl.Release();
  }
  fs::remove(file);
}
