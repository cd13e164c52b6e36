#pragma once

#include <cstdint>

#include "engine/core/Input.h"

namespace engine {

// Which pointer events a handler takes; the others go on to the next handler up the
// hierarchy.
enum PointerEventBits : uint8_t {
  kPointerDownBit = 1,
  kPointerUpBit = 2,
  kDragBit = 4,
  kPointerClickBit = 8,
  kAllPointerEvents = 15,
};

// Implemented by a component (alongside engine::Component) that wants pointer events from
// the UI system. Routing, per pointer id:
//   down   the topmost raycast target under the pointer is hit; the first enabled handler
//          on it or above it that takes downs (or clicks) gets OnPointerDown, and so does
//          the first one that takes drags, if that is another.
//          A down for a pointer that is held already (its up was lost, or the platform
//          reports it again) goes to the same handlers as a down when it lands on them
//          again; landing elsewhere, they get an up first.
//   drag   goes to that drag handler, wherever the pointer is now.
//   up     goes to both of them, then OnPointerClick to the down handler when the pointer
//          is still over it and has not been dragged further than the drag threshold on
//          the way (a drag that another handler, such as a scroll view, takes).
// All calls come on the main thread during the engine's input delivery.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;

  virtual void OnPointerDown(const PointerEvent& /*event*/) {}
  virtual void OnPointerUp(const PointerEvent& /*event*/) {}
  virtual void OnDrag(const PointerEvent& /*event*/) {}
  virtual void OnPointerClick(const PointerEvent& /*event*/) {}

  virtual uint8_t pointerEvents() const { return kAllPointerEvents; }
};

}  // namespace engine
