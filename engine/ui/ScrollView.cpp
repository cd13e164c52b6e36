/*
 * Scrolls a content rectangle inside its parent by writing its anchoredPosition.y. OffsetAt is the
 * shared test of the ends: it gives the correction that both dragging and gliding apply in their
 * own way. A pointer down records where pointer and content started, and each drag event places
 * the content from that record. Meanwhile Advance measures the speed of the drag, and after the
 * pointer is up it spends that speed on gliding or on the spring.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

EnumInfo DescribeEnum(ScrollMovement*) {
  return {"ScrollMovement", {{"Elastic", 0}, {"Clamped", 1}, {"Unrestricted", 2}}};
}

namespace {

constexpr float kStopSpeed = 1.0f;  // UI units per second: slower than this is at rest
constexpr float kEpsilon = 0.001f;  // UI units

// A critically damped spring from `current` towards `target` that takes about
// `smoothTime` seconds; `speed` carries the motion from step to step.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float step) {
  // The floor keeps omega finite when the elasticity is 0.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * step;
  // Approximates exp(-x) and stays within 0 and 1 for any positive step, so long frames do not
  // blow up. With smoothTime 0.1 and a step of 0.05, x is 1 and decay about 0.37.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * step;
  speed = (speed - omega * temp) * decay;
  float result = target + (change + temp) * decay;
  if ((target - current > 0.0f) == (result > target)) {  // never overshoot
    result = target;
    speed = 0.0f;
  }
  return result;
}

// How far an elastic drag past the end shows: less and less of the pull, never more than
// the view's size.
float RubberBand(float overStretch, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  // In a view of 550, a pull of 100 gives 1 - 1/1.1 of the view, so 50 shows.
  const float shown = (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize;
  return overStretch < 0.0f ? -shown : shown;
}

}  // namespace

RectTransform* ScrollView::view() const {
  RectTransform* c = content.get();
  return c ? c->parentRect() : nullptr;
}

bool ScrollView::BoundsAt(float y, Bounds& bounds) const {
  RectTransform* c = content.get();
  RectTransform* v = view();
  if (!c || !v) return false;
  // Shifting the present local position by the change in anchored y lets a trial y be tested
  // without moving the content.
  const float pivotY = c->localPosition().y + (y - c->anchoredPosition.y);
  bounds.contentMin = pivotY + c->rectMin().y * c->scale.y;
  bounds.contentMax = pivotY + c->rectMax().y * c->scale.y;
  bounds.viewMin = v->rectMin().y;
  bounds.viewMax = v->rectMax().y;
  return true;
}

float ScrollView::OffsetAt(float y) const {
  if (movementType == ScrollMovement::Unrestricted) return 0.0f;
  Bounds b;
  if (!BoundsAt(y, b)) return 0.0f;
  // Content shorter than the view is held as if it were the view's height, about its pivot.
  const float extra = (b.viewMax - b.viewMin) - (b.contentMax - b.contentMin);
  // For content of 100 in a view of 300, extra is 200. With pivot 1 all of it goes below, so the
  // content's top is held at the view's top.
  if (extra > 0.0f) {
    const float pivotY = content->pivot.y;
    b.contentMin -= extra * pivotY;
    b.contentMax += extra * (1.0f - pivotY);
  }
  const float belowMin = b.viewMin - b.contentMin;  // negative: content bottom above the view's
  const float aboveMax = b.viewMax - b.contentMax;  // positive: content top below the view's
  // After the widening above, content is at least as tall as the view, so it cannot fall short at
  // both ends. The epsilon keeps rounding errors from counting as a pull.
  if (belowMin < -kEpsilon) return belowMin;
  if (aboveMax > kEpsilon) return aboveMax;
  return 0.0f;
}

float ScrollView::normalizedPosition() const {
  Bounds b;
  if (!content || !BoundsAt(content->anchoredPosition.y, b)) return 0.0f;
  const float range = (b.contentMax - b.contentMin) - (b.viewMax - b.viewMin);
  // Content that fits has no range to divide by, so the answer is just one end or the other.
  if (range <= 0.0f) return b.viewMin > b.contentMin ? 1.0f : 0.0f;
  return (b.viewMin - b.contentMin) / range;
}

void ScrollView::SetNormalizedPosition(float position) {
  Bounds b;
  if (!content || !BoundsAt(content->anchoredPosition.y, b)) return;
  const float range = (b.contentMax - b.contentMin) - (b.viewMax - b.viewMin);
  // The inverse of normalizedPosition: with a range of 400, position 0.25 puts the content's
  // bottom 100 below the view's. The position is not clamped, and velocity is kept.
  const float wantedMin = b.viewMin - position * range;
  content->anchoredPosition.y += wantedMin - b.contentMin;
}

void ScrollView::OnPointerDown(const InputEvent& event) {
  RectTransform* v = view();
  // The first pointer owns the drag until it lifts or the view is disabled; others are ignored.
  if (dragPointer_ >= 0 || !v || !content) return;
  dragPointer_ = event.id;
  velocity = glm::vec2(0.0f);
  pointerStart_ = v->ScreenToLocal(event.position).y;
  contentStart_ = content->anchoredPosition.y;
}

void ScrollView::OnDrag(const InputEvent& event) {
  RectTransform* v = view();
  if (event.id != dragPointer_ || !v || !content) return;
  // Working from the start of the drag, not from the last event, keeps errors from adding up and
  // lets the content follow the pointer back after a pull past the end.
  float y = contentStart_ + (v->ScreenToLocal(event.position).y - pointerStart_);
  const float offset = OffsetAt(y);
  // The offset puts the content exactly at the end; an elastic view then gives back the damped
  // part of the pull.
  y += offset;
  if (movementType == ScrollMovement::Elastic && offset != 0.0f)
    y -= RubberBand(offset, v->size().y);
  content->anchoredPosition.y = y;
}

void ScrollView::OnPointerUp(const InputEvent& event) {
  if (event.id == dragPointer_) dragPointer_ = -1;
}

void ScrollView::Advance(float seconds) {
  RectTransform* c = content.get();
  velocity.x = 0.0f;
  if (!c || seconds <= 0.0f) return;
  float y = c->anchoredPosition.y;
  if (!dragging()) {
    const float offset = OffsetAt(y);
    if (movementType == ScrollMovement::Elastic && offset != 0.0f) {
      // The spring starts with the glide's velocity, so a fling carries past the end before
      // returning. It runs even without inertia.
      y = SmoothDamp(y, y + offset, velocity.y, elasticity, seconds);
    } else if (inertia) {
      // The power makes the glide independent of frame rate: at 0.135, one step of a second or two
      // of half a second both leave 13.5% of the speed.
      velocity.y *= std::pow(decelerationRate, seconds);
      if (std::fabs(velocity.y) < kStopSpeed) velocity.y = 0.0f;
      y += velocity.y * seconds;
    } else {
      velocity.y = 0.0f;
    }
    if (movementType == ScrollMovement::Clamped) {
      const float clamp = OffsetAt(y);
      if (clamp != 0.0f) {
        y += clamp;
        velocity.y = 0.0f;
      }
    }
    c->anchoredPosition.y = y;
  } else if (inertia && hasPrevious_) {
    // Follow the drag's own speed, smoothed over about a tenth of a second.
    const float dragSpeed = (y - previousY_) / seconds;
    // A step of 0.02 s closes a fifth of the gap; the cap stops steps over 0.1 s from overshooting
    // the measured speed.
    velocity.y += (dragSpeed - velocity.y) * std::min(seconds * 10.0f, 1.0f);
  }
  // Recorded whether dragging or not, so the first step of a drag has a fresh position to measure
  // from.
  previousY_ = y;
  hasPrevious_ = true;
}

void ScrollView::OnEnable() {
  ui_ = &engine().RequireSystem<UiSystem>();
  ui_->Register(*this);
}

void ScrollView::OnDisable() {
  // Forgetting the pointer lets a new drag start after enabling, and clearing hasPrevious_ keeps
  // an old position from being read as drag speed.
  dragPointer_ = -1;
  hasPrevious_ = false;
  if (ui_) ui_->Unregister(*this);
}

}  // namespace engine
