// The UI's keys: a focus that walks over the buttons a pointer could press, confirming the
// focused one, and the cancel button.

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// A button this much of the screen wide and high is a backdrop (tap outside to close),
// not something to walk to.
constexpr float kBackdropShare = 0.9f;
constexpr float kFocusRing = 6.0f;  // pixels
constexpr glm::vec4 kFocusColor{1.0f, 0.82f, 0.16f, 1.0f};

glm::vec2 ToScreen(const glm::mat4& matrix, glm::vec2 local) {
  return glm::vec2(matrix * glm::vec4(local, 0.0f, 1.0f));
}

Quad FlatQuad(glm::vec2 min, glm::vec2 max, glm::vec4 color) {
  Quad quad;
  const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  for (int i = 0; i < 4; ++i) {
    quad.corners[i].position = glm::vec3(corners[i], 0.0f);
    quad.corners[i].color = color;
  }
  return quad;
}

}  // namespace

// Buttons side by side: their heights overlap.
bool UiSystem::SameRow(const Reach& a, const Reach& b) {
  return a.bottom < b.top && b.bottom < a.top;
}

bool UiSystem::Reachable(const Element& element, const Button& button, Reach& reach) const {
  if (!element.screen || !element.raycastable || element.alpha <= 0.0f || !button.IsInteractable())
    return false;
  const glm::vec2 low = ToScreen(element.matrix, element.rectMin);
  const glm::vec2 high = ToScreen(element.matrix, element.rectMax);
  const glm::vec2 size = glm::abs(high - low);
  const glm::vec2 screen(engine_.screenSize());
  if (size.x >= kBackdropShare * screen.x && size.y >= kBackdropShare * screen.y) return false;
  const glm::vec2 middle = (low + high) * 0.5f;
  reach.middle = middle;
  reach.bottom = std::min(low.y, high.y);
  reach.top = std::max(low.y, high.y);
  if (middle.x < 0.0f || middle.y < 0.0f || middle.x > screen.x || middle.y > screen.y)
    return false;
  // What a pointer there would press: the handler of the topmost target, found as the
  // pointer path finds it.
  for (SceneObject* o = RaycastLaidOut(middle); o; o = o->parent()) {
    for (const auto& component : o->components()) {
      auto* handler = dynamic_cast<PointerHandler*>(component.get());
      if (handler && component->isActiveAndEnabled() &&
          (handler->pointerEvents() & (kPointerDownBit | kPointerClickBit)) != 0)
        return component.get() == &button;
    }
  }
  return false;
}

void UiSystem::CollectReachable() {
  RefreshLayout();
  focusOrder_.clear();
  for (const Element& e : elements_) {
    Button* button = e.object->GetComponent<Button>();
    Reach reach{button, {0.0f, 0.0f}, 0.0f, 0.0f};
    if (button && Reachable(e, *button, reach)) focusOrder_.push_back(reach);
  }
  // Top to bottom by their middles; then buttons whose heights overlap the first of a run
  // make one row, left to right.
  std::stable_sort(focusOrder_.begin(), focusOrder_.end(),
                   [](const Reach& a, const Reach& b) { return a.middle.y > b.middle.y; });
  for (size_t start = 0; start < focusOrder_.size();) {
    size_t end = start + 1;
    while (end < focusOrder_.size() && SameRow(focusOrder_[start], focusOrder_[end])) ++end;
    std::stable_sort(focusOrder_.begin() + static_cast<std::ptrdiff_t>(start),
                     focusOrder_.begin() + static_cast<std::ptrdiff_t>(end),
                     [](const Reach& a, const Reach& b) { return a.middle.x < b.middle.x; });
    start = end;
  }
}

SceneObject* UiSystem::focused() const {
  Component* focus = focus_.get();
  return focus ? &focus->object() : nullptr;
}

bool UiSystem::DeliverKey(const InputEvent& event) {
  switch (event.key) {
    case Key::Up:
    case Key::Down:
    case Key::Tab: {
      CollectReachable();
      if (focusOrder_.empty()) {
        focus_ = {};
        return false;
      }
      const auto at = std::find_if(focusOrder_.begin(), focusOrder_.end(),
                                   [&](const Reach& r) { return focus_ == r.button; });
      const size_t count = focusOrder_.size();
      size_t next = 0;
      if (event.key == Key::Up) {
        next = at == focusOrder_.end() ? count - 1 : (at - focusOrder_.begin() + count - 1) % count;
      } else if (at != focusOrder_.end()) {
        next = (at - focusOrder_.begin() + 1) % count;
      }
      focus_ = focusOrder_[next].button;
      return true;
    }
    case Key::Left:
    case Key::Right: {
      // Along the focused button's row only: with no neighbour that way the key is not the
      // UI's (it steers).
      if (!focus_) return false;
      CollectReachable();
      const auto at = std::find_if(focusOrder_.begin(), focusOrder_.end(),
                                   [&](const Reach& r) { return focus_ == r.button; });
      if (at == focusOrder_.end()) return false;
      const bool right = event.key == Key::Right;
      const Reach* best = nullptr;
      for (const Reach& r : focusOrder_) {
        if (!SameRow(r, *at)) continue;
        const float ahead = right ? r.middle.x - at->middle.x : at->middle.x - r.middle.x;
        if (ahead <= 0.0f) continue;
        const float bestAhead =
            best ? (right ? best->middle.x - at->middle.x : at->middle.x - best->middle.x) : 0.0f;
        if (!best || ahead < bestAhead) best = &r;
      }
      if (!best) return false;
      focus_ = best->button;
      return true;
    }
    case Key::Return:
    case Key::Space: {
      Component* focus = focus_.get();
      if (!focus) return false;
      CollectReachable();
      const bool reachable = std::any_of(focusOrder_.begin(), focusOrder_.end(),
                                         [&](const Reach& r) { return r.button == focus; });
      if (!reachable) {  // hidden or covered since: the key is a tap again
        focus_ = {};
        return false;
      }
      static_cast<Button*>(focus)->Click();
      return true;
    }
    case Key::Escape: {
      CollectReachable();
      // Topmost first: the later in drawing order, the higher.
      for (size_t i = elements_.size(); i-- > 0;) {
        Button* button = elements_[i].object->GetComponent<Button>();
        if (!button || !button->cancel) continue;
        const bool reachable = std::any_of(focusOrder_.begin(), focusOrder_.end(),
                                           [&](const Reach& r) { return r.button == button; });
        if (!reachable) continue;
        focus_ = {};
        button->Click();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void UiSystem::DrawFocus() {
  Component* focus = focus_.get();
  if (!focus) return;
  for (const Element& e : elements_) {
    if (e.object != &focus->object() || !e.screen || e.alpha <= 0.0f) continue;
    const glm::vec2 a = ToScreen(e.matrix, e.rectMin);
    const glm::vec2 b = ToScreen(e.matrix, e.rectMax);
    const glm::vec2 low = glm::min(a, b) - kFocusRing;
    const glm::vec2 high = glm::max(a, b) + kFocusRing;
    screenList_.Add(FlatQuad(low, {high.x, low.y + kFocusRing}, kFocusColor));
    screenList_.Add(FlatQuad({low.x, high.y - kFocusRing}, high, kFocusColor));
    screenList_.Add(FlatQuad({low.x, low.y + kFocusRing}, {low.x + kFocusRing, high.y - kFocusRing},
                             kFocusColor));
    screenList_.Add(FlatQuad({high.x - kFocusRing, low.y + kFocusRing},
                             {high.x, high.y - kFocusRing}, kFocusColor));
    return;
  }
}

}  // namespace engine
