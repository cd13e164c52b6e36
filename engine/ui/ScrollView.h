#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UiSystem;

enum class ScrollMovement : uint8_t { Elastic, Clamped, Unrestricted };
EnumInfo DescribeEnum(ScrollMovement*);

// A vertical list that the pointer drags and that glides on after a fling. The view is
// the content's parent rectangle (the viewport); the content moves by its anchoredPosition
// y. It needs a raycast target on its object or below to be dragged: drags that start on
// a button inside it come to the scroll view, and a drag past the UI system's threshold
// keeps that button from clicking. Content fields:
//   content           the rectangle that scrolls, a child of the viewport
//   movementType      [Elastic]  Elastic: may be pulled past the ends and springs back;
//                     Clamped: stops at the ends; Unrestricted: no ends
//   elasticity        [0.1]  seconds the spring takes to bring the content back, roughly
//   inertia           [true]  the content glides on after a drag
//   decelerationRate  [0.135]  the fraction of the speed left after one second of gliding
//   velocity          [0, 0]  UI units per second; writing it makes the content glide
// Motion runs on unscaled time in the UI system's timer pass (before after-frame handlers).
class ScrollView : public Component, public PointerHandler {
  FALLLINE_COMPONENT(ScrollView)

 public:
  Ref<RectTransform> content;
  ScrollMovement movementType = ScrollMovement::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  glm::vec2 velocity{0.0f};

  // 1 with the content's top at the viewport's top, 0 with its bottom at the bottom.
  float normalizedPosition() const;
  void SetNormalizedPosition(float position);
  void StopMovement() { velocity = glm::vec2(0.0f); }
  bool dragging() const { return dragPointer_ >= 0; }

  // One step of gliding and springing; the UI system calls it every frame.
  void Advance(float seconds);

  uint8_t pointerEvents() const override { return kPointerDownBit | kPointerUpBit | kDragBit; }
  void OnPointerDown(const InputEvent& event) override;
  void OnPointerUp(const InputEvent& event) override;
  void OnDrag(const InputEvent& event) override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<ScrollView>& t) {
    t.Field("content", &ScrollView::content)
        .Field("movementType", &ScrollView::movementType)
        .Field("elasticity", &ScrollView::elasticity)
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate)
        .Field("velocity", &ScrollView::velocity)
        .Operation("StopMovement", &ScrollView::StopMovement);
  }

 private:
  struct Bounds {
    float contentMin, contentMax, viewMin, viewMax;
  };
  RectTransform* view() const;
  // Content and view extents in the view's units with the content at anchored y `y`.
  bool BoundsAt(float y, Bounds& bounds) const;
  // How far the content at anchored y `y` must move to be within the ends (0 when it is).
  float OffsetAt(float y) const;

  UiSystem* ui_ = nullptr;
  int dragPointer_ = -1;
  float pointerStart_ = 0.0f;  // the pointer's y at the down, in the view's units
  float contentStart_ = 0.0f;  // the content's anchored y at the down
  float previousY_ = 0.0f;
  bool hasPrevious_ = false;
};

}  // namespace engine
