#pragma once

#include <glm/vec2.hpp>

#include <map>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

namespace Kestrel::Core::Managers {

// Turns touches into two callbacks: the first finger down steers, and its horizontal
// offset from where it went down (or took over) is reported on every drag. Sits on a
// screen-covering UI element and gets the toolkit's pointer events.
class TouchInputManager : public engine::Component, public engine::PointerHandler {
  FALLLINE_COMPONENT(TouchInputManager)

 public:
  engine::Callback<> onPointerDown;     // a steering pointer went down or took over
  engine::Callback<float> onDragFloat;  // steering offset in screen pixels

  void PointerDown(int pointerId, glm::vec2 position);
  void PointerUp(int pointerId);
  void Drag(int pointerId, glm::vec2 position);
  // The toolkit's events (mouse, touch fingers and scripted input alike).
  void OnPointerDown(const engine::PointerEvent& event) override {
    PointerDown(event.id, event.position);
  }
  void OnPointerUp(const engine::PointerEvent& event) override { PointerUp(event.id); }
  void OnDrag(const engine::PointerEvent& event) override { Drag(event.id, event.position); }
  uint8_t pointerEvents() const override {
    return engine::kPointerDownBit | engine::kPointerUpBit | engine::kDragBit;
  }

  // Forgets every pointer; the callbacks stay.
  void Reset();

  static void Describe(engine::TypeBuilder<TouchInputManager>& t) {
    t.Operation("Reset", &TouchInputManager::Reset);
  }

 private:
  glm::vec2 _firstTouchPosition{0.0f};
  bool _alreadyPointerDown = false;
  std::vector<int> _activePointerID;
  std::map<int, glm::vec2> _activePointerPosition;
};

}  // namespace Kestrel::Core::Managers
