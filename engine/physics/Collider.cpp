/*
 * Connects collider components to the 3D physics world and describes their shapes to it. OnCreate
 * finds the physics system and gives the collider its state and id; OnEnable and OnDisable then
 * add it to the world and remove it. Setters store their values and go through ShapeChanged, which
 * notifies the world, and each shape class fills a ShapeDesc on request.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/detail/Worlds.h"

namespace engine {

using physics_detail::ShapeDesc;

Collider::Collider() = default;
Collider::~Collider() = default;

void Collider::OnCreate() {
  system_ = &engine().RequireSystem<PhysicsSystem>();
  if (!state_) state_ = std::make_unique<physics_detail::ColliderState>();
  // Id 0 means none assigned yet, so an id already given is kept.
  if (state_->id == 0) state_->id = system_->worlds().world3.NextColliderId();
}

void Collider::OnEnable() {
  system_->worlds().world3.AddCollider(*this);
}
void Collider::OnDisable() {
  system_->worlds().world3.RemoveCollider(*this);
}

std::atomic<uint64_t> Collider::shapeChanges_{0};

void Collider::ShapeChanged() {
  // One counter for all colliders, raised even by a setter called before OnCreate.
  shapeChanges_.store(shapeChanges_.load(std::memory_order_relaxed) + 1,
                      std::memory_order_relaxed);
  // Before OnCreate there is no world to tell; the stored values are simply there when the shape
  // is described later.
  if (system_ && state_) system_->worlds().world3.ColliderChanged(*this);
}

void Collider::SetTrigger(bool trigger) {
  // Setting the same value again leaves the counter and the world alone.
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  if (!state_ || !state_->registered) return nullptr;
  // While the collider is pending, the body is looked up in the world instead of being read from
  // the state.
  if (state_->pending) return system_->worlds().world3.FindBody(*this);
  return state_->body;
}

uint32_t Collider::id() const {
  return state_ ? state_->id : 0;
}

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void SphereCollider::DescribeShape(ShapeDesc& shape) const {
  shape.kind = ShapeDesc::Kind::Sphere;
  shape.radius = radius_;
}

void BoxCollider::SetSize(const glm::vec3& size) {
  size_ = size;
  ShapeChanged();
}

void BoxCollider::DescribeShape(ShapeDesc& shape) const {
  shape.kind = ShapeDesc::Kind::Box;
  shape.size = size_;
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(CapsuleDirection direction) {
  direction_ = direction;
  ShapeChanged();
}

void CapsuleCollider::DescribeShape(ShapeDesc& shape) const {
  shape.kind = ShapeDesc::Kind::Capsule;
  shape.radius = radius_;
  shape.height = height_;
  shape.axis = static_cast<int>(direction_);
}

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<int32_t> triangles) {
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  ShapeChanged();
}

void MeshCollider::DescribeShape(ShapeDesc& shape) const {
  shape.kind = ShapeDesc::Kind::Mesh;
  // The descriptor borrows this collider's arrays without copying them, so it must not outlive the
  // collider, and a later SetMesh changes what it points to.
  shape.vertices = &vertices_;
  shape.triangles = &triangles_;
}

void HeightFieldCollider::SetHeights(int32_t columns, int32_t rows, std::vector<float> heights,
                                     const glm::vec2& size) {
  columns_ = columns;
  rows_ = rows;
  heights_ = std::move(heights);
  size_ = size;
  ShapeChanged();
}

void HeightFieldCollider::DescribeShape(ShapeDesc& shape) const {
  shape.kind = ShapeDesc::Kind::HeightField;
  // Borrowed like the mesh arrays: the pointer refers to this collider's own heights.
  shape.heights = &heights_;
  shape.columns = columns_;
  shape.rows = rows_;
  shape.extent = size_;
}

}  // namespace engine
