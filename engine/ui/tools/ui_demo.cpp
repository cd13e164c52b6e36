// Renders a test canvas (labels with icons, colour tags and a gradient, a button, a fill
// bar, a faded panel and a caption in the world) offscreen through the renderer and
// writes it as a PNG, to look at the toolkit's output: ui_demo [out.png]

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiSystem.h"

namespace {

// Sets both anchors to the one given point, so a caller describes an element by anchor, offset and
// size alone. The rect is added here, before the caller adds an image or label to the returned
// object.
engine::SceneObject& Element(engine::Scene& scene, const char* name, engine::SceneObject& parent,
                             glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  engine::SceneObject& object = scene.Spawn(name, &parent);
  auto& rect = object.AddComponent<engine::RectTransform>();
  rect.anchorMin = rect.anchorMax = anchor;
  rect.anchoredPosition = position;
  rect.sizeDelta = size;
  return object;
}

// Stores plain pointers to the font and sheet, so both must stay alive for as long as the label is
// used. Callers pass a null sheet for texts without sprite tags. Text is centred unless the caller
// changes it through the returned reference, as the task rows do.
engine::RichTextLabel& Label(engine::SceneObject& object, const engine::Font& font,
                             std::string text, float size, engine::SpriteSheet* sheet) {
  auto& label = object.AddComponent<engine::RichTextLabel>();
  label.font = const_cast<engine::Font*>(&font);
  label.text = std::move(text);
  label.fontSize = size;
  label.spriteSheet = sheet;
  label.horizontalAlignment = engine::HorizontalAlignment::Center;
  return label;
}

}  // namespace

// Works in a fixed order: open the window, attach the renderer to it, load the assets, build the
// scene, tick, then save. Failure to open, attach, load the icons or write the PNG prints a line
// to stderr and returns 1.
int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : "ui_demo.png";
  const std::string root = FALLLINE_SOURCE_DIR;

  engine::Engine engine;
  engine::WindowOptions options;
  options.offscreen = true;
  std::string error;
  auto window = engine::SdlWindow::Open(options, &error);
  if (!window) {
    std::fprintf(stderr, "ui_demo: %s\n", error.c_str());
    return 1;
  }
  engine.SetScreenSize(window->drawableSize());
  // The UI fills its lists before the renderer draws them.
  auto& ui = engine.AddSystem<engine::UiSystem>(engine);
  auto& render = engine.RequireSystem<engine::RenderSystem>();
  if (!render.AttachContext(*window)) {
    std::fprintf(stderr, "ui_demo: %s\n", render.lastError().c_str());
    return 1;
  }
  // The renderer gets the addresses of the UI's two lists, so what the UI puts in them on later
  // ticks reaches it without another call.
  render.AddWorldList(&ui.worldList());
  render.AddScreenList(&ui.screenList());

  auto regular = engine::Font::LoadFile(FALLLINE_SOURCE_DIR "/content/fonts/DejaVuSans.ttf");
  auto bold = engine::Font::LoadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  engine::Texture iconImage;
  if (!engine::LoadImageFile(root + "/content/ui/icons.png", iconImage.image, &error)) {
    std::fprintf(stderr, "ui_demo: %s\n", error.c_str());
    return 1;
  }
  engine::SpriteSheet icons;
  icons.image = &iconImage;
  icons.cellSize = 128;
  icons.tint = true;

  engine::Scene& scene = engine.scene();
  auto& cameraObject = scene.Spawn("Camera");
  cameraObject.transform().SetLocalPosition({0.0f, 0.0f, -12.0f});
  cameraObject.AddComponent<engine::Camera>();
  auto& caption = scene.Spawn("Caption");
  caption.transform().SetLocalPosition({0.0f, -3.0f, 0.0f});  // turned like the camera
  auto& world = caption.AddComponent<engine::WorldText>();
  world.font = bold.get();
  world.text = "<#ff5533>START</color> <sprite=7>";
  world.spriteSheet = &icons;
  world.fontSize = 1.2f;

  auto& canvas = scene.Spawn("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();

  auto& band = Element(scene, "Band", canvas, {0.5f, 1.0f}, {0, -150}, {720, 220});
  band.AddComponent<engine::UiImage>().color = {0.08f, 0.16f, 0.3f, 0.85f};
  Label(Element(scene, "Title", band, {0.5f, 0.5f}, {0, 20}, {700, 120}), *bold, "Fall Line", 96,
        nullptr);
  // The label colour set at the end is for text outside a colour tag: "/30" here, while 12 and 3
  // bring their own.
  Label(Element(scene, "Progress", band, {0.5f, 0.0f}, {0, 40}, {700, 60}), *regular,
        "<sprite=7><#fff>12</color>/30  <sprite=0><#ffd700>3</color>", 44, &icons)
      .color = {0.6f, 0.75f, 1.0f, 1.0f};

  const char* tasks[] = {"<sprite=1>2/5", "<sprite=2>1.50/3.00 s",
                         "<sprite=6><#ff6666>17.50</color>"};
  for (int i = 0; i < 3; ++i) {
    // Rows are 70 high and 80 apart, with offsets -320, -400 and -480, which leaves 10 units
    // between neighbours.
    auto& row = Element(scene, "Task", canvas, {0.0f, 1.0f}, {240, -320.0f - 80.0f * i}, {440, 70});
    row.AddComponent<engine::UiImage>().color = {0, 0, 0, 0.35f};
    auto& label = Label(row, *regular, tasks[i], 48, &icons);
    label.horizontalAlignment = engine::HorizontalAlignment::Left;
    if (i == 0) {
      // Only the first row gets this bar: a fill of 0.6 over its width of 440 covers 264 units.
      auto& cross = Element(scene, "Cross", row, {0.5f, 0.5f}, {0, 0}, {440, 6});
      auto& line = cross.AddComponent<engine::UiImage>();
      line.color = {1.0f, 0.85f, 0.2f, 1.0f};
      line.fillMethod = engine::FillMethod::Horizontal;
      line.fillAmount = 0.6f;
    }
  }

  auto& level = Element(scene, "Level", canvas, {0.5f, 0.5f}, {0, 60}, {600, 220});
  auto& number = Label(level, *bold, "Level 3", 150, nullptr);
  // The top corners have alpha 1 and the bottom ones 0.2, so the text fades downwards as well as
  // changing colour.
  number.enableGradient = true;
  number.gradient.topLeft = {1.0f, 0.85f, 0.3f, 1.0f};
  number.gradient.topRight = {1.0f, 0.6f, 0.2f, 1.0f};
  number.gradient.bottomLeft = {0.3f, 0.6f, 1.0f, 0.2f};
  number.gradient.bottomRight = {0.5f, 0.3f, 1.0f, 0.2f};

  auto& button = Element(scene, "Play", canvas, {0.5f, 0.0f}, {0, 420}, {360, 120});
  button.AddComponent<engine::UiImage>().color = {0.15f, 0.65f, 0.3f, 1.0f};
  button.AddComponent<engine::Button>();
  Label(Element(scene, "Text", button, {0.5f, 0.5f}, {0, 0}, {360, 120}), *bold, "<sprite=11> Play",
        64, &icons);

  auto& faded = Element(scene, "Faded", canvas, {0.5f, 0.0f}, {0, 250}, {600, 80});
  // The image and the hint are opaque in their own colours, so the fading in the picture comes
  // from this alpha.
  faded.AddComponent<engine::Panel>().alpha = 0.4f;
  faded.AddComponent<engine::UiImage>().color = {1.0f, 1.0f, 1.0f, 1.0f};
  // The escapes are UTF-8 sequences of three and two bytes, so the text goes beyond ASCII. A hex
  // escape runs on through any hex digits, so the character right after one must not be 0-9 or
  // a-f.
  auto& hint = Label(Element(scene, "Hint", faded, {0.5f, 0.5f}, {0, 0}, {600, 80}), *regular,
                     "half-faded panel \xE2\x80\x94 \xC3\xA9t\xC3\xA9", 40, nullptr);
  hint.color = {0, 0, 0, 1};

  // Each image keeps a pointer to its element of this array, so the array must not move or be
  // freed before the last tick.
  auto sprites = std::make_unique<engine::Sprite[]>(8);
  for (int i = 0; i < 8; ++i) {
    sprites[i].sheet = &icons;
    sprites[i].index = 8 + i;
    auto& icon = Element(scene, "Icon", canvas, {0.0f, 0.0f}, {60.0f + 86.0f * i, 100}, {72, 72});
    auto& image = icon.AddComponent<engine::UiImage>();
    image.sprite = &sprites[i];
    image.color = i % 2 ? glm::vec4(1.0f) : glm::vec4(1.0f, 0.8f, 0.3f, 1.0f);
  }

  // Three steps of 1/60 s, 0.05 s in all. The screenshot has to come after them, since the scene
  // is not drawn before the first tick.
  for (int i = 0; i < 3; ++i) engine.Tick(1.0f / 60.0f);
  if (!render.SaveScreenshot(out)) {
    std::fprintf(stderr, "ui_demo: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("ui_demo: %zu screen quads, %zu world quads -> %s\n", ui.screenList().quads().size(),
              ui.worldList().quads().size(), out.c_str());
  return 0;
}
