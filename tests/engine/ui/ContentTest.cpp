/*
 * Runs the engine's content loading against a real folder on disk and checks what the UI makes of
 * it. The fixture builds a small content root with a font, an icon sheet and asset files, and
 * registers the component and asset types that the JSON names. The first test loads a menu from
 * it, runs one frame with a queued click, then reads back component state and the quads produced
 * for the screen and the world. The second expects the load itself to fail with an error that
 * names the bad file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "UiFixture.h"
#include "engine/content/ContentLibrary.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiTypes.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace ui_testing {
namespace {

namespace fs = std::filesystem;

// A content folder in the temporary directory with the real font and icon sheet.
class UiContentTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps test runs going on at the same time out of each other's folders.
    root = fs::temp_directory_path() / fmt::format("fallline-ui-{}", std::random_device{}());
    fs::remove_all(root);
    fs::create_directories(root / "fonts");
    fs::create_directories(root / "ui");
    fs::copy_file(kFontFile, root / "fonts/DejaVuSans.ttf");
    fs::copy_file(fs::path(FALLLINE_SOURCE_DIR) / "content/ui/icons.png", root / "ui/icons.png");
    // This names the Menu scene without writing it, so a test has to write scenes/Menu.json before
    // it calls Load.
    Write("scenes.json", R"({"scenes": ["Menu"]})");
    Write("assets/ui/icons.json",
          R"({"type": "SpriteSheet", "image": "ui/icons.png", "cellSize": 128, "tint": true})");
    Write("assets/ui/replay.json",
          R"({"type": "Sprite", "sheet": "assets/ui/icons.json", "index": 9})");
    // Registration comes before any Load because the JSON refers to types by name; Counter is
    // added for the menu's Game object.
    engine::RegisterUiTypes(types);
    engine::RegisterRenderTypes(types);
    types.Add<Counter>();
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // following Load reads it.
    std::ofstream(root / relative) << text;
  }

  fs::path root;
  engine::TypeRegistry types;
  engine::Engine engine;
};

TEST_F(UiContentTest, AMenuFromTheContentDrawsAndClicks) {
  Write("scenes/Menu.json", R"({"objects": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortOrder": 2}],
     "children": [
      {"name": "Progress", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [20, -20], "sizeDelta": [400, 80]},
        {"type": "RichTextLabel", "text": "<sprite=7><#fff>3</color>/4", "fontSize": 48,
         "font": "fonts/DejaVuSans.ttf", "spriteSheet": "assets/ui/icons.json",
         "horizontalAlignment": "Right", "verticalAlignment": "Top", "color": "#336699",
         "enableGradient": true, "gradient": {"bottomLeft": [1, 1, 1, 0.5]}}]},
      {"name": "Restart", "components": [
        {"type": "RectTransform", "sizeDelta": [200, 100]},
        {"type": "Image", "sprite": "assets/ui/replay.json", "color": [1, 0.5, 0, 1],
         "fillMethod": "Horizontal", "fillOrigin": "Right", "fillAmount": 0.5},
        {"type": "Button", "onClick": [{"target": "Game", "operation": "Count", "argument": 3}]}]},
      {"name": "List", "components": [
        {"type": "RectTransform"}, {"type": "Image", "raycastTarget": false},
        {"type": "Panel", "alpha": 0.5, "blocksRaycasts": false, "interactable": false},
        {"type": "ScrollView", "content": "Canvas/List/Content", "movementType": "Clamped",
         "elasticity": 0.2, "inertia": false, "decelerationRate": 0.2, "velocity": [0, 5]}],
       "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}]},
    {"name": "Game", "components": [{"type": "Counter"}]},
    {"name": "Caption", "components": [
      {"type": "WorldText", "text": "GO", "font": "fonts/DejaVuSans.ttf", "fontSize": 2,
       "color": "#ff0000", "horizontalAlignment": "Left", "verticalAlignment": "Bottom"}]}]})");
  auto library = engine::ContentLibrary::Load(root, types);
  engine.SetSceneSource(library.get());
  engine.LoadSceneNow("Menu");
  // Queued before the tick so that this one frame both handles the click and builds the quads
  // checked below. The button passes its argument 3 to Count on the Game object.
  engine.QueueInput({engine::InputType::Click, 0, {0, 0}, "Canvas/Restart"});
  engine.Tick(kFrame);

  engine::Scene& scene = engine.scene();
  EXPECT_THAT(scene.Find("Game")->GetComponent<Counter>()->counted, ElementsAre(3));
  const auto* scroll = scene.Find("Canvas/List")->GetComponent<engine::ScrollView>();
  // The menu gives the content as a path to a child that comes later in the JSON than the
  // ScrollView itself, yet it must end up pointing at that child's RectTransform.
  EXPECT_EQ(scroll->content.get(),
            scene.Find("Canvas/List/Content")->GetComponent<engine::RectTransform>());
  EXPECT_EQ(scroll->movementType, engine::ScrollMovement::Clamped);

  const auto* sheet = library->Find<engine::SpriteSheet>("assets/ui/icons.json");
  ASSERT_NE(sheet, nullptr);
  const engine::Image* icons = &sheet->image->image;
  const auto& quads = engine.RequireSystem<engine::UiSystem>().screenList().quads();
  // The label's icon and three glyphs, the button, the list's backdrop at half alpha.
  ASSERT_EQ(quads.size(), 6u);
  // The backdrop sets no colour of its own, so the half alpha comes from the Panel on the same
  // object.
  EXPECT_FLOAT_EQ(quads[5].corners[0].color.a, 0.5f);
  EXPECT_EQ(quads[0].image, icons);
  // #336699 is 51, 102 and 153 out of 255, hence 0.2, 0.4 and 0.6. The gradient names only its
  // bottom-left corner, so the top keeps full alpha.
  EXPECT_EQ(quads[0].corners[3].color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));  // tinted, top
  // Fainter towards the gradient's bottom-left corner.
  EXPECT_LT(quads[0].corners[0].color.a, 0.95f);
  EXPECT_GT(quads[0].corners[0].color.a, 0.5f);
  // Only red, green and blue are compared, since the gradient acts on alpha.
  EXPECT_EQ(glm::vec3(quads[1].corners[3].color), glm::vec3(1.0f));  // inside the colour tag
  EXPECT_LE(quads[3].corners[1].position.x, 420.0f);                 // right-aligned in x 20..420
  EXPECT_GT(quads[3].corners[1].position.x, 400.0f);
  // The button shows the right half of icon 9 (row 1, column 1 of the 1024 x 512 sheet).
  EXPECT_EQ(quads[4].image, icons);
  // A 128-pixel cell is 0.125 of the sheet's width, so column 1 spans 0.125 to 0.25 and its right
  // half starts at 0.1875. Row 1 starts at 128 / 512 = 0.25.
  EXPECT_FLOAT_EQ(quads[4].corners[0].uv.x, 0.1875f);
  EXPECT_FLOAT_EQ(quads[4].corners[1].uv.x, 0.25f);
  EXPECT_FLOAT_EQ(quads[4].corners[3].uv.y, 0.25f);
  EXPECT_EQ(quads[4].corners[0].color, glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));

  const auto& caption = engine.RequireSystem<engine::UiSystem>().worldList().quads();
  // One quad for each letter of "GO"; the assert stops the test before an empty list could be
  // indexed.
  ASSERT_EQ(caption.size(), 2u);
  EXPECT_EQ(caption[0].corners[0].color, glm::vec4(1, 0, 0, 1));
}

// No scene or asset refers to the broken font, so Load has to reject it just for being in the
// fonts folder.
TEST_F(UiContentTest, AFileThatIsNotAFontIsAContentError) {
  Write("scenes/Menu.json", R"({"objects": []})");
  Write("fonts/Broken.ttf", "not a font at all");
  try {
    engine::ContentLibrary::Load(root, types);
    // Reached only if Load returns without throwing; an exception of another type would also fail
    // the test, as the handler takes ContentError alone.
    FAIL() << "loaded a broken font";
  } catch (const engine::ContentError& error) {
    EXPECT_THAT(error.what(), HasSubstr("fonts/Broken.ttf"));
    EXPECT_THAT(error.what(), HasSubstr("not a TrueType font"));
  }
}

}  // namespace
}  // namespace ui_testing
