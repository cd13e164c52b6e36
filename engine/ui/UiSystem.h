#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/System.h"
#include "engine/platform/InputEvent.h"
#include "engine/render/DrawList.h"
#include "engine/ui/CaptionPlacement.h"

namespace engine {

class Button;
class Canvas;
class Component;
class Engine;
class Font;
class RectTransform;
class SceneObject;
class ScrollView;
class WorldText;

// The UI of the running scene: lays out every enabled canvas, routes pointer events to
// its elements (see PointerHandler.h), moves scroll views, and fills two draw lists each
// render: `screenList` (screen pixels, origin bottom-left, in drawing order: canvases by
// sort order, then each hierarchy depth first, parents under children, earlier siblings
// under later ones) and `worldList` (world canvases and WorldText captions, world units).
//
// Wiring: add the UiSystem before the renderer so the lists are filled before they are
// drawn, and hand the renderer the lists once, e.g.
//   auto& ui = engine.AddSystem<UiSystem>(engine);
//   render.AddWorldList(&ui.worldList());
//   render.AddScreenList(&ui.screenList());
// The lists and the images they point at stay valid until the next render.
class UiSystem : public System {
 public:
  // The content path of the font labels use when they name none; shipped in content/ so
  // that the program reads no system folder.
  static constexpr const char* kDefaultFontAsset = "fonts/DejaVuSans.ttf";

  explicit UiSystem(Engine& engine);
  ~UiSystem() override;

  // Pointer down, drag and up go to the elements; a Click clicks the button at
  // `event.target` (a scene path) when it is active and interactable, and logs a warning
  // otherwise. Returns true when the UI took the event: the pointer went down on a raycast
  // target, or the pointer id is one the UI holds.
  //
  // Keys reach the buttons a pointer could press now (on screen, interactable, not covered,
  // not a whole-screen backdrop): Down or Tab moves a focus to the next of them (top to
  // bottom, then left to right), Up to the one before, Left and Right to the next one along
  // the focused one's row, and Return or Space clicks the focused one; Escape clicks the
  // topmost showing button marked `cancel`. A key that did nothing here is not taken (Left
  // and Right then steer). A mouse or finger going down ends the focus.
  bool DeliverInput(const InputEvent& event) override;

  // The focused button's object, or null.
  SceneObject* focused() const;
  void AdvanceTimers(float scaledStep, float unscaledStep) override;
  void Render() override;
  void OnSceneUnloading(Scene& scene) override;

  const DrawList& screenList() const { return screenList_; }
  const DrawList& worldList() const { return worldList_; }

  // Lays out every canvas now (the system does it before pointer events and drawing).
  void RefreshLayout();
  // The object of the topmost raycast target under a screen point, or null.
  SceneObject* Raycast(glm::vec2 screen);

  // Pixels a pointer may move before a press on a button inside a scroll view stops being
  // a click.
  float dragThreshold = 10.0f;

  // Labels without a font of their own use this one: the content's kDefaultFontAsset, set
  // once the content is loaded (null, with one warning, when there is none).
  const Font* defaultFont();
  void SetDefaultFont(const Font* font) { defaultFont_ = font; }

  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);
  void Register(ScrollView& view);
  void Unregister(ScrollView& view);
  void Register(WorldText& text);
  void Unregister(WorldText& text);

  // Where world captions may show, in screen pixels: the rectangle of the enabled
  // WorldCaptionArea laid out last, else the whole screen.
  glm::vec2 captionAreaMin() const { return captionAreaMin_; }
  glm::vec2 captionAreaMax() const { return captionAreaMax_; }
  // Decides which world captions show this frame and at what size, through the active
  // camera (every caption at its own size without one). Render calls it.
  void PlaceWorldTexts();

 private:
  struct Element {
    SceneObject* object;
    glm::mat4 matrix;
    glm::vec2 rectMin;
    glm::vec2 rectMax;
    float alpha;
    bool raycastable;
    bool screen;
  };
  struct Press {
    int id;
    Ref<Component> press;  // the handler that took the down (and may take the click)
    Ref<Component> drag;   // the handler that takes the drags
    glm::vec2 downPosition;
    bool clickable;
  };

  void Visit(SceneObject& object, const glm::mat4& parentMatrix, glm::vec2 parentMin,
             glm::vec2 parentMax, float alpha, bool raycastable, bool screen);
  bool Hit(const Element& element, glm::vec2 screen) const;
  SceneObject* RaycastLaidOut(glm::vec2 screen) const;
  // Sends the up to the handlers of a press that ends.
  void Release(const Press& press, const InputEvent& event);
  bool DeliverClick(const InputEvent& event);
  bool DeliverKey(const InputEvent& event);
  struct Reach {
    Button* button;
    glm::vec2 middle;  // screen pixels
    float bottom;      // and its height's extent
    float top;
  };
  // Whether a pointer going down at the button's middle would press it; fills in where it is.
  bool Reachable(const Element& element, const Button& button, Reach& reach) const;
  static bool SameRow(const Reach& a, const Reach& b);
  // The reachable buttons in focus order, into focusOrder_.
  void CollectReachable();
  void DrawFocus();
  Press* FindPress(int id);

  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> sortedCanvases_;
  std::vector<ScrollView*> scrollViews_;
  std::vector<WorldText*> worldTexts_;
  std::vector<CaptionBox> captionBoxes_;
  double placedAt_ = -1.0;  // the unscaled time captions were last placed; -1 never
  glm::vec2 captionAreaMin_{0.0f};
  glm::vec2 captionAreaMax_{0.0f};
  std::vector<Element> elements_;
  std::vector<Press> presses_;
  Ref<Component> focus_;           // the focused Button
  std::vector<Reach> focusOrder_;  // reused
  DrawList screenList_;
  DrawList worldList_;
  const Font* defaultFont_ = nullptr;
  bool warnedNoFont_ = false;
};

}  // namespace engine
