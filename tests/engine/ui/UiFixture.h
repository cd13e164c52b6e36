#pragma once

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiSystem.h"

namespace ui_testing {

inline constexpr const char* kFontFile = FALLLINE_SOURCE_DIR "/content/fonts/DejaVuSans.ttf";
inline constexpr float kFrame = 1.0f / 60.0f;

// The font every test measures with, loaded once.
inline const engine::Font& TestFont() {
  static const std::unique_ptr<engine::Font> font = engine::Font::LoadFile(kFontFile);
  return *font;
}

// A pointer handler that notes each event it gets as "Object:event:id" in a shared log.
class Touch : public engine::Component, public engine::PointerHandler {
  FALLLINE_COMPONENT(Touch)

 public:
  std::vector<std::string>* log = nullptr;
  uint8_t accepts = engine::kAllPointerEvents;

  uint8_t pointerEvents() const override { return accepts; }
  void OnPointerDown(const engine::InputEvent& e) override { Note("down", e); }
  void OnPointerUp(const engine::InputEvent& e) override { Note("up", e); }
  void OnDrag(const engine::InputEvent& e) override { Note("drag", e); }
  void OnPointerClick(const engine::InputEvent& e) override { Note("click", e); }

 private:
  void Note(const char* what, const engine::InputEvent& e) {
    if (log) log->push_back(fmt::format("{}:{}:{}", object().name(), what, e.id));
  }
};

// A component with an operation for content hooks to call.
class Counter : public engine::Component {
  FALLLINE_COMPONENT(Counter)

 public:
  std::vector<int32_t> counted;
  void Count(int32_t amount) { counted.push_back(amount); }

  static void Describe(engine::TypeBuilder<Counter>& t) { t.Operation("Count", &Counter::Count); }
};

// A screen canvas at the 720 x 1280 reference (scale 1: canvas units are pixels) and
// helpers to put boxes on it and to send pointer events through the engine's tick.
class UiTest : public testing::Test {
 protected:
  // Labels without a font of their own use the game's, as the program sets it from the
  // content.
  UiTest() { ui().SetDefaultFont(&TestFont()); }

  engine::SceneObject& MakeCanvas(const std::string& name, int32_t sortOrder = 0) {
    engine::SceneObject& object = engine.scene().Spawn(name);
    object.AddComponent<engine::RectTransform>();
    object.AddComponent<engine::Canvas>().sortOrder = sortOrder;
    return object;
  }

  // A rectangle of `size` whose centre is `centre` units from the parent's bottom-left
  // corner, with an Image (a raycast target) unless asked not to.
  engine::SceneObject& Box(const std::string& name, engine::SceneObject& parent, glm::vec2 centre,
                           glm::vec2 size, bool image = true) {
    engine::SceneObject& object = engine.scene().Spawn(name, &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    if (image) object.AddComponent<engine::UiImage>();
    return object;
  }

  Touch& AddTouch(engine::SceneObject& object) {
    Touch& touch = object.AddComponent<Touch>();
    touch.log = &events;
    return touch;
  }

  // One event, delivered in the next frame.
  void Send(engine::InputType action, int id, glm::vec2 position) {
    engine.QueueInput({action, id, position, ""});
    engine.Tick(kFrame);
  }
  void Down(int id, glm::vec2 p) { Send(engine::InputType::PointerDown, id, p); }
  void Drag(int id, glm::vec2 p) { Send(engine::InputType::Drag, id, p); }
  void Up(int id, glm::vec2 p) { Send(engine::InputType::PointerUp, id, p); }
  void Tap(glm::vec2 p) {
    Down(0, p);
    Up(0, p);
  }

  engine::UiSystem& ui() { return engine.RequireSystem<engine::UiSystem>(); }

  engine::Engine engine;
  std::vector<std::string> events;
  engine::SceneObject& canvas = MakeCanvas("Canvas");
};

}  // namespace ui_testing
