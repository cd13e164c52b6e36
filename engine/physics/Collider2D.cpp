/*
 * Ties the 2D colliders and Rigidbody2D to the World2D held by the PhysicsSystem. OnCreate finds
 * the system and makes the state, so it must run before OnEnable and OnDisable, which use system_
 * unchecked to add and remove the component. Setters store their value and report it through
 * ShapeChanged, while DescribeOutline builds the shape from the stored values.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/detail/Worlds.h"

namespace engine {

Collider2D::Collider2D() = default;
// Defined here because unique_ptr needs the complete Collider2DState to delete it, and the header
// only declares that type.
Collider2D::~Collider2D() = default;

void Collider2D::OnCreate() {
  system_ = &engine().RequireSystem<PhysicsSystem>();
  if (!state_) state_ = std::make_unique<physics_detail::Collider2DState>();
  // An id of 0 means none was given yet, so a repeated call keeps the first one.
  if (state_->id == 0) state_->id = system_->worlds().world2.NextColliderId();
}

void Collider2D::OnEnable() {
  system_->worlds().world2.AddCollider(*this);
}
void Collider2D::OnDisable() {
  system_->worlds().world2.RemoveCollider(*this);
}

void Collider2D::ShapeChanged() {
  // Before OnCreate there is no world to tell, and the setter's value simply stays in its field.
  if (system_ && state_) system_->worlds().world2.ColliderChanged(*this);
}

void Collider2D::SetTrigger(bool trigger) {
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider2D::SetOffset(const glm::vec2& offset) {
  offset_ = offset;
  ShapeChanged();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (!state_ || !state_->registered) return nullptr;
  // While the collider is pending, the body is looked up afresh instead of being read from
  // state_->body.
  if (state_->pending) return system_->worlds().world2.FindBody(*this);
  return state_->body;
}

uint32_t Collider2D::id() const {
  return state_ ? state_->id : 0;
}

void BoxCollider2D::SetSize(const glm::vec2& size) {
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::DescribeOutline(Outline& outline) const {
  const glm::vec2 half = 0.5f * size_;
  // Counter-clockwise from the lower left: size (2, 1) gives (-1, -0.5), (1, -0.5), (1, 0.5), (-1,
  // 0.5).
  outline.points = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
}

void CircleCollider2D::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CircleCollider2D::DescribeOutline(Outline& outline) const {
  outline.radius = radius_;
  outline.points = {{0.0f, 0.0f}};
}

void PolygonCollider2D::SetPoints(std::vector<glm::vec2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void PolygonCollider2D::DescribeOutline(Outline& outline) const {
  outline.points = points_;
}

Rigidbody2D::Rigidbody2D() = default;
Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::OnCreate() {
  system_ = &engine().RequireSystem<PhysicsSystem>();
  if (!state_) state_ = std::make_unique<physics_detail::Body2DState>();
}

void Rigidbody2D::OnEnable() {
  system_->worlds().world2.AddBody(*this);
}
void Rigidbody2D::OnDisable() {
  system_->worlds().world2.RemoveBody(*this);
}

}  // namespace engine
