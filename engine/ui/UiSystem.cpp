/*
 * Turns the scene's canvases into a flat list of elements in drawing order and serves pointer
 * events and drawing from it. RefreshLayout rebuilds the list, with Visit descending through the
 * children; raycasts walk it backwards and Render forwards, so what is hit matches what is on top.
 * A pointer's down stores a Press with its handlers, and later drags and the up go to those,
 * whatever lies under the pointer by then. World captions are placed after layout, because
 * placement needs the caption area that layout finds.
 */
#include "engine/ui/UiSystem.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/DeviceControls.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/ScrollView.h"

namespace engine {

namespace {

// Panel is final: its exact type says it (cheaper than a dynamic_cast per component).
const Panel* AsPanel(const Component& component) {
  return &component.GetType() == &TypeOf<Panel>() ? static_cast<const Panel*>(&component) : nullptr;
}

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <typename T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

PointerHandler* AsHandler(Component* component) {
  return component ? dynamic_cast<PointerHandler*>(component) : nullptr;
}

// Asked again right before a callback, because a handler picked at the down may be disabled by the
// time the up arrives. Null gives false, so an empty press needs no check.
bool Takes(Component* component, uint8_t bits) {
  PointerHandler* handler = AsHandler(component);
  return handler && component->isActiveAndEnabled() && (handler->pointerEvents() & bits) != 0;
}

// The first enabled handler on `from` or above it that takes any of `bits`.
Component* FindHandler(SceneObject* from, uint8_t bits) {
  // The nearest object wins, and on one object the earlier component. A disabled handler does not
  // end the search.
  for (SceneObject* o = from; o; o = o->parent()) {
    for (const auto& component : o->components())
      if (Takes(component.get(), bits)) return component.get();
  }
  return nullptr;
}

bool HasRaycastTarget(const SceneObject& object) {
  for (const auto& component : object.components()) {
    const auto* graphic = dynamic_cast<const Graphic*>(component.get());
    if (graphic && graphic->raycastTarget && graphic->isActiveAndEnabled()) return true;
  }
  return false;
}

// Under an enabled canvas other than its own: part of that canvas's hierarchy.
bool IsNested(const Canvas& canvas) {
  // Starts at the parent, so a canvas is not nested in itself. Visit reaches a nested canvas from
  // the outer one; laid out as a root too, its elements would be listed twice.
  for (const SceneObject* o = canvas.object().parent(); o; o = o->parent()) {
    const Canvas* above = o->GetComponent<Canvas>();
    if (above && above->isActiveAndEnabled()) return true;
  }
  return false;
}

glm::mat4 LocalMatrix(const glm::vec3& position, const glm::quat& rotation,
                      const glm::vec3& scale) {
  return glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
         glm::scale(glm::mat4(1.0f), scale);
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  elements_.reserve(256);
  presses_.reserve(10);
  captionBoxes_.reserve(32);
}

UiSystem::~UiSystem() = default;

void UiSystem::Register(Canvas& canvas) {
  AddOnce(canvases_, &canvas);
}
void UiSystem::Unregister(Canvas& canvas) {
  RemoveFrom(canvases_, &canvas);
}
void UiSystem::Register(ScrollView& view) {
  AddOnce(scrollViews_, &view);
}
void UiSystem::Unregister(ScrollView& view) {
  RemoveFrom(scrollViews_, &view);
}
void UiSystem::Register(WorldText& text) {
  AddOnce(worldTexts_, &text);
}
void UiSystem::Unregister(WorldText& text) {
  RemoveFrom(worldTexts_, &text);
}

const Font* UiSystem::defaultFont() {
  if (!defaultFont_ && !warnedNoFont_) {
    warnedNoFont_ = true;
    engine_.log().Warning(
        "UI: no default font (the content has no {}); labels without a font "
        "stay blank",
        kDefaultFontAsset);
  }
  return defaultFont_;
}

// Rebuilds from nothing, so references into elements_ are void afterwards. The object pointers in
// it are raw, which is why input handling lays out again after callbacks that may change the
// scene.
void UiSystem::RefreshLayout() {
  elements_.clear();
  // By sort order, ties in the order the canvases came alive. An insertion sort: a handful
  // of canvases, and unlike std::stable_sort it needs no scratch memory.
  sortedCanvases_.assign(canvases_.begin(), canvases_.end());
  for (size_t i = 1; i < sortedCanvases_.size(); ++i) {
    Canvas* canvas = sortedCanvases_[i];
    size_t j = i;
    // Strictly greater, so equal orders keep their places: A(2), B(1), C(1) becomes B, C, A.
    for (; j > 0 && sortedCanvases_[j - 1]->sortOrder > canvas->sortOrder; --j)
      sortedCanvases_[j] = sortedCanvases_[j - 1];
    sortedCanvases_[j] = canvas;
  }
  const glm::vec2 screen(engine_.screenSize());
  captionAreaMin_ = glm::vec2(0.0f);
  captionAreaMax_ = screen;
  for (Canvas* canvas : sortedCanvases_) {
    if (!canvas->isActiveAndEnabled() || IsNested(*canvas)) continue;
    SceneObject& root = canvas->object();
    RectTransform* rect = root.GetComponent<RectTransform>();
    const glm::vec2 pivot = rect ? rect->pivot : glm::vec2(0.5f);
    const bool onScreen = canvas->mode == CanvasMode::Screen;
    glm::mat4 matrix(1.0f);
    glm::vec2 size(0.0f);
    if (onScreen) {
      const glm::vec2 reference = glm::max(canvas->referenceSize, glm::vec2(1.0f));
      // The smaller ratio wins, so the whole reference area fits: a 2400x1080 screen with a
      // 1280x720 reference gives min(1.875, 1.5) = 1.5 and a size of 1600x720. The floor keeps the
      // division below finite when a screen side is 0.
      const float scale = std::max(std::min(screen.x / reference.x, screen.y / reference.y), 1e-6f);
      size = screen / scale;
      if (rect) {
        rect->anchorMin = rect->anchorMax = glm::vec2(0.5f);
        rect->sizeDelta = size;
      }
      // Local coordinates start at the pivot, so the origin goes to the pivot's place on screen.
      // With pivot 0.5 and that 1600-wide size, x = -800 lands at 1200 - 800 * 1.5 = 0.
      matrix = glm::translate(glm::mat4(1.0f), glm::vec3(pivot * screen, 0.0f)) *
               glm::scale(glm::mat4(1.0f), glm::vec3(scale, scale, 1.0f));
      canvas->scaleFactor_ = scale;
    } else {
      size = rect ? rect->size() : glm::vec2(0.0f);
      matrix = root.transform().drawnLocalToWorld();  // only drawn: raycasts are on screen
      canvas->scaleFactor_ = 1.0f;
    }
    if (rect) rect->matrix_ = matrix;

    float alpha = 1.0f;
    bool raycastable = true;
    for (const auto& component : root.components()) {
      const auto* panel = AsPanel(*component);
      if (panel && panel->isActiveAndEnabled()) {
        alpha *= panel->alpha;
        raycastable = raycastable && panel->blocksRaycasts;
      }
    }
    const glm::vec2 min = -pivot * size;
    const glm::vec2 max = min + size;
    elements_.push_back({&root, matrix, min, max, alpha, raycastable, onScreen});
    for (SceneObject* child : root.children())
      Visit(*child, matrix, min, max, alpha, raycastable, onScreen);
  }
}

void UiSystem::Visit(SceneObject& object, const glm::mat4& parentMatrix, glm::vec2 parentMin,
                     glm::vec2 parentMax, float alpha, bool raycastable, bool screen) {
  if (!object.activeSelf()) return;
  const Transform& t = object.transform();
  glm::mat4 matrix;
  glm::vec2 min(0.0f);
  glm::vec2 max(0.0f);
  if (RectTransform* rect = object.GetComponent<RectTransform>()) {
    // Anchors take a share of the parent and sizeDelta adds to it: anchors 0 to 1 in an 800-wide
    // parent with a delta of -20 give 780; equal anchors give the delta alone.
    const glm::vec2 size =
        (rect->anchorMax - rect->anchorMin) * (parentMax - parentMin) + rect->sizeDelta;
    rect->SyncTransform(rect->AnchorPoint(parentMin, parentMax));
    matrix = parentMatrix * LocalMatrix(t.localPosition(), t.localRotation(), rect->scale);
    min = -rect->pivot * size;
    max = min + size;
    rect->matrix_ = matrix;
  } else {
    // Without a RectTransform the rect stays empty at the origin, so anchored children get their
    // size from sizeDelta alone.
    matrix = parentMatrix * LocalMatrix(t.localPosition(), t.localRotation(), t.localScale());
  }
  for (const auto& component : object.components()) {
    const auto* panel = AsPanel(*component);
    if (panel && panel->isActiveAndEnabled()) {
      // Both values are copies for this branch, so siblings are unaffected. Alphas multiply (0.5
      // under 0.5 gives 0.25), and a descendant cannot turn raycasts back on.
      alpha *= panel->alpha;
      raycastable = raycastable && panel->blocksRaycasts;
    }
  }
  elements_.push_back({&object, matrix, min, max, alpha, raycastable, screen});
  if (screen) {
    const WorldCaptionArea* area = object.GetComponent<WorldCaptionArea>();
    if (area && area->enabled()) {
      const glm::vec4 a = matrix * glm::vec4(min, 0.0f, 1.0f);
      const glm::vec4 b = matrix * glm::vec4(max, 0.0f, 1.0f);
      // Puts the corners in order again if the matrix flips an axis.
      captionAreaMin_ = glm::min(glm::vec2(a), glm::vec2(b));
      captionAreaMax_ = glm::max(glm::vec2(a), glm::vec2(b));
    }
  }
  for (SceneObject* child : object.children())
    Visit(*child, matrix, min, max, alpha, raycastable, screen);
}

bool UiSystem::Hit(const Element& element, glm::vec2 screen) const {
  glm::vec2 local(0.0f);
  // The point is taken into the element's own plane, so the plain rect test also holds for scaled
  // or turned elements. Edges count as inside.
  if (!ScreenToPlane(element.matrix, screen, local)) return false;
  return local.x >= element.rectMin.x && local.x <= element.rectMax.x &&
         local.y >= element.rectMin.y && local.y <= element.rectMax.y;
}

SceneObject* UiSystem::Raycast(glm::vec2 screen) {
  RefreshLayout();
  return RaycastLaidOut(screen);
}

SceneObject* UiSystem::RaycastLaidOut(glm::vec2 screen) const {
  // Backwards through the drawing order: the first hit is the one drawn on top.
  for (size_t i = elements_.size(); i-- > 0;) {
    const Element& e = elements_[i];
    // The stored flags come first because they cost less than the component scan. Alpha is not
    // tested, so a fully faded element can still be hit.
    if (e.screen && e.raycastable && HasRaycastTarget(*e.object) && Hit(e, screen)) return e.object;
  }
  return nullptr;
}

UiSystem::Press* UiSystem::FindPress(int id) {
  for (Press& press : presses_)
    if (press.id == id) return &press;
  return nullptr;
}

void UiSystem::Release(const Press& press, const InputEvent& event) {
  Component* down = press.press.get();
  Component* drag = press.drag.get();
  if (Takes(down, kPointerUpBit)) AsHandler(down)->OnPointerUp(event);
  if (drag != down && Takes(drag, kPointerUpBit)) AsHandler(drag)->OnPointerUp(event);
}

bool UiSystem::DeliverInput(const InputEvent& event) {
  switch (event.type) {
    case InputType::Click:
      return DeliverClick(event);
    case InputType::PointerDown: {
      if (!DeviceControls::IsDevicePointer(event.id)) focus_ = {};
      // The keys' steering finger drags; it never clicks what it went down on.
      const bool clicks = event.id != DeviceControls::kSteeringPointer;
      RefreshLayout();
      SceneObject* hit = RaycastLaidOut(event.position);
      // Two separate searches let a button inside a scroll view take the press while the view
      // takes the drags. The click bit counts too, or a handler wanting only clicks would not be
      // remembered.
      Component* down = hit ? FindHandler(hit, kPointerDownBit | kPointerClickBit) : nullptr;
      Component* drag = hit ? FindHandler(hit, kDragBit) : nullptr;
      if (Press* held = FindPress(event.id)) {
        if (hit && held->press.get() == down && held->drag.get() == drag) {
          // Down again on the handlers that hold the pointer: a down, not an up and a down,
          // so that they can tell a pointer they know from a new one.
          held->downPosition = event.position;
          held->clickable = clicks;
        } else {  // its up never came, and it is somewhere else now
          // Copied because the erase invalidates held, and erased before the up goes out so that
          // no callback finds the ended press listed.
          const Press old = *held;
          presses_.erase(presses_.begin() + (held - presses_.data()));
          Release(old, event);
          RefreshLayout();  // the up may have changed what is there
          hit = RaycastLaidOut(event.position);
          if (!hit) return false;
          down = FindHandler(hit, kPointerDownBit | kPointerClickBit);
          drag = FindHandler(hit, kDragBit);
          presses_.push_back({event.id, down, drag, event.position, clicks});
        }
      } else {
        if (!hit) return false;
        // Stored even when both handlers are null: a raycast target without handlers still holds
        // the pointer, and its drags and up count as taken.
        presses_.push_back({event.id, down, drag, event.position, clicks});
      }
      if (Takes(down, kPointerDownBit)) AsHandler(down)->OnPointerDown(event);
      if (drag != down && Takes(drag, kPointerDownBit)) AsHandler(drag)->OnPointerDown(event);
      return true;
    }
    case InputType::Drag: {
      Press* press = FindPress(event.id);
      if (!press) return false;
      Component* drag = press->drag.get();
      // Past the threshold the press stays a drag, even if the pointer comes back. With the
      // default 10, a move of (6, 8) is exactly 10 and still clicks; (8, 8) is about 11.3 and does
      // not. A handler that takes both press and drag keeps its click.
      if (press->clickable && drag && drag != press->press.get() &&
          glm::length(event.position - press->downPosition) > dragThreshold) {
        press->clickable = false;
      }
      if (Takes(drag, kDragBit)) AsHandler(drag)->OnDrag(event);
      return true;
    }
    case InputType::PointerUp: {
      Press* found = FindPress(event.id);
      if (!found) return false;
      const Press press = *found;
      presses_.erase(presses_.begin() + (found - presses_.data()));
      Release(press, event);
      Component* down = press.press.get();
      // The up goes out first and may change the scene, so the layout is redone and the click
      // needs the pointer to be over the same handler still. A child without a handler of its own
      // counts, because FindHandler climbs.
      if (press.clickable && Takes(down, kPointerClickBit)) {
        RefreshLayout();
        SceneObject* hit = RaycastLaidOut(event.position);
        if (hit && FindHandler(hit, kPointerDownBit | kPointerClickBit) == down)
          AsHandler(down)->OnPointerClick(event);
      }
      return true;
    }
    case InputType::KeyDown:
      return DeliverKey(event);
    default:  // key releases and raw gamepad events are not the toolkit's
      return false;
  }
}

// Finds the button by scene path without a raycast, so even a covered one is clicked. The event
// counts as taken also when nothing was clicked.
bool UiSystem::DeliverClick(const InputEvent& event) {
  SceneObject* object = engine_.scene().Find(event.target);
  Button* button = object ? object->GetComponent<Button>() : nullptr;
  if (!button) {
    engine_.log().Warning("UI click: no button at \"{}\"", event.target);
  } else if (!button->IsInteractable()) {
    engine_.log().Warning("UI click: the button at \"{}\" is not active or not interactable",
                          event.target);
  } else {
    button->Click();
  }
  return true;
}

// Uses the unscaled step, so scrolling keeps its pace when scaled time is slowed or stopped.
void UiSystem::AdvanceTimers(float /*scaledStep*/, float unscaledStep) {
  for (size_t i = 0; i < scrollViews_.size(); ++i) {
    if (scrollViews_[i]->isActiveAndEnabled()) scrollViews_[i]->Advance(unscaledStep);
  }
}

void UiSystem::Render() {
  RefreshLayout();
  screenList_.Clear();
  worldList_.Clear();
  UiDrawContext context;
  for (const Element& e : elements_) {
    if (e.alpha <= 0.0f) continue;
    context.matrix = e.matrix;
    context.rectMin = e.rectMin;
    context.rectMax = e.rectMax;
    context.alpha = e.alpha;
    // The length of the matrix's y column is the number of pixels one local unit covers: 1.5 for
    // an unscaled child of a canvas scaled by 1.5. World elements pass 0.
    context.pixelsPerUnit = e.screen ? glm::length(glm::vec2(e.matrix[1])) : 0.0f;
    context.list = e.screen ? &screenList_ : &worldList_;
    for (const auto& component : e.object->components()) {
      auto* graphic = dynamic_cast<Graphic*>(component.get());
      if (graphic && graphic->isActiveAndEnabled()) graphic->Draw(context);
    }
  }
  PlaceWorldTexts();
  for (WorldText* text : worldTexts_)
    if (text->isActiveAndEnabled()) text->Draw(worldList_);
  DrawFocus();
}

namespace {

// The screen rectangle of a caption's plate slid `shift` along its line and drawn at
// `scale` about its centre, and its distance (0 when a corner is behind the near plane).
void Project(const Camera& camera, const glm::mat4& toWorld, glm::vec2 min, glm::vec2 max,
             float scale, float shift, CaptionBox& box) {
  // The plate shrinks about its slid centre: (0, 0) to (4, 2) at scale 0.5 and shift 1 has its
  // centre at (3, 1) and corners at (2, 0.5) and (4, 1.5).
  const glm::vec2 center = (min + max) * 0.5f + glm::vec2(shift, 0.0f);
  const glm::vec2 half = (max - min) * 0.5f * scale;
  const glm::vec2 corners[4] = {center - half,
                                {center.x + half.x, center.y - half.y},
                                center + half,
                                {center.x - half.x, center.y + half.y}};
  box.distance =
      camera.DrawnWorldToScreenPoint(glm::vec3(toWorld * glm::vec4(center, 0.0f, 1.0f))).z;
  for (int c = 0; c < 4; ++c) {
    const glm::vec3 p =
        camera.DrawnWorldToScreenPoint(glm::vec3(toWorld * glm::vec4(corners[c], 0.0f, 1.0f)));
    if (p.z <= camera.nearPlane()) box.distance = 0.0f;
    // The first corner replaces the old bounds, so the same box can be measured again.
    box.min = c == 0 ? glm::vec2(p) : glm::min(box.min, glm::vec2(p));
    box.max = c == 0 ? glm::vec2(p) : glm::max(box.max, glm::vec2(p));
  }
}

// Screen pixels the plate sticks out of the area sideways: positive when it must move
// right, negative left, 0 when it is inside or wider than the area.
float Overhang(const CaptionBox& box, glm::vec2 areaMin, glm::vec2 areaMax) {
  constexpr float kMargin = 2.0f;
  // A plate too wide to fit would only be pushed out at the other side. Otherwise it ends 2 pixels
  // inside: in an area from 0 to 1000, a left edge at -10 gives 12 and a right edge at 1010 gives
  // -12.
  if (box.max.x - box.min.x > areaMax.x - areaMin.x - 2.0f * kMargin) return 0.0f;
  if (box.min.x < areaMin.x) return areaMin.x - box.min.x + kMargin;
  if (box.max.x > areaMax.x) return areaMax.x - box.max.x - kMargin;
  return 0.0f;
}

}  // namespace

// Measures and slides each caption alone, lets PlaceCaptions decide over all boxes together, then
// hands out the results. Box i belongs to worldTexts_[i] throughout, so neither list may be
// reordered in between. The caption area must come from a current layout.
void UiSystem::PlaceWorldTexts() {
  const RenderSystem* render = engine_.GetSystem<RenderSystem>();
  const Camera* camera = render ? render->activeCamera() : nullptr;
  captionBoxes_.resize(worldTexts_.size());
  for (size_t i = 0; i < worldTexts_.size(); ++i) {
    WorldText& text = *worldTexts_[i];
    CaptionBox& box = captionBoxes_[i];
    box = CaptionBox{};
    float shift = 0.0f;
    glm::vec2 min, max;
    if (!text.isActiveAndEnabled() || !text.LocalBounds(min, max)) {
      box.scale = 0.0f;
      text.SetPlacement(false, 0.0f, 0.0f);
      continue;
    }
    if (!camera) {
      // Set here because PlaceCaptions is skipped without a camera, and the last loop copies this
      // flag.
      box.visible = true;
      text.SetPlacement(true, 1.0f, 0.0f);
      continue;
    }
    const glm::mat4 toWorld = text.transform().drawnLocalToWorld();
    box.minHeight = text.minScreenHeight;
    box.maxHeight = text.maxScreenHeight;
    box.priority = text.priority;
    Project(*camera, toWorld, min, max, 1.0f, shift, box);
    box.scale = CaptionScale(box);
    // Drawn smaller, the plate is measured again: up close the perspective makes it more
    // than the scaled rectangle.
    if (box.scale > 0.0f && box.scale < 1.0f)
      Project(*camera, toWorld, min, max, box.scale, shift, box);
    // A caption cut off at a side slides along its line into view, as far as it may. Two
    // tries: the pixels a unit of slide moves it change a little with the perspective.
    for (int pass = 0; pass < 2 && box.scale > 0.0f && text.slideRange > 0.0f; ++pass) {
      const float over = Overhang(box, captionAreaMin_, captionAreaMax_);
      if (over == 0.0f) break;
      const glm::vec2 center = (min + max) * 0.5f + glm::vec2(shift, 0.0f);
      // Measures how many pixels one unit of slide moves the centre. The sign matters: seen from
      // behind, the line runs the other way on screen.
      const float from =
          camera->DrawnWorldToScreenPoint(glm::vec3(toWorld * glm::vec4(center, 0.0f, 1.0f))).x;
      const float to = camera
                           ->DrawnWorldToScreenPoint(glm::vec3(
                               toWorld * glm::vec4(center + glm::vec2(1.0f, 0.0f), 0.0f, 1.0f)))
                           .x;
      // Seen along its line, a caption hardly moves on screen however far it slides, and the
      // division below would blow up.
      if (std::abs(to - from) < 1e-3f) break;
      // An overhang of 12 pixels at 40 pixels a unit adds 0.3. The clamp is on the whole shift, so
      // two passes together stay within slideRange.
      shift = std::clamp(shift + over / (to - from), -text.slideRange, text.slideRange);
      Project(*camera, toWorld, min, max, box.scale, shift, box);
    }
    // Not the final visibility: the last loop sets that, once all boxes have been compared.
    text.SetPlacement(false, box.scale, shift);
  }
  if (camera) PlaceCaptions(captionBoxes_, captionAreaMin_, captionAreaMax_);
  // Captions fade by the real time between the frames that place them (only drawn frames).
  const double now = engine_.time().unscaledTime();
  // The first placement counts as a step of 1. Subtracting in double before narrowing keeps small
  // steps accurate when the clock has grown large.
  const float step = placedAt_ < 0.0 ? 1.0f : static_cast<float>(now - placedAt_);
  placedAt_ = now;
  for (size_t i = 0; i < worldTexts_.size(); ++i) {
    worldTexts_[i]->SetPlacement(captionBoxes_[i].visible, worldTexts_[i]->placedScale(),
                                 worldTexts_[i]->placedShift());
    worldTexts_[i]->AdvanceFade(step);
  }
}

// Presses are dropped without an up, so a later drag or up with such an id is not taken. Emptying
// the lists keeps the old scene from being drawn again before the next Render.
void UiSystem::OnSceneUnloading(Scene& /*scene*/) {
  presses_.clear();
  focus_ = {};
  screenList_.Clear();
  worldList_.Clear();
}

}  // namespace engine
