/*
 * Registers joints with the 3D world while they are enabled and passes on changes to their anchor,
 * axis or connected body. OnCreate must come first, since OnEnable and OnDisable use system_
 * unchecked.
 */
#include "engine/physics/Joint.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/detail/Worlds.h"

namespace engine {

Joint::Joint() = default;
Joint::~Joint() = default;

void Joint::OnCreate() {
  system_ = &engine().RequireSystem<PhysicsSystem>();
  if (!state_) state_ = std::make_unique<physics_detail::JointState>();
}

void Joint::OnEnable() {
  system_->worlds().world3.AddJoint(*this);
}
void Joint::OnDisable() {
  system_->worlds().world3.RemoveJoint(*this);
}

void Joint::Rebuild() {
  // A setter called before OnCreate or on an unregistered joint only stores its value.
  if (system_ && state_ && state_->registered) system_->worlds().world3.JointChanged(*this);
}

void Joint::SetConnectedBody(Rigidbody* body) {
  connectedBody_ = body;
  Rebuild();
}

void Joint::SetAnchor(const glm::vec3& anchor) {
  anchor_ = anchor;
  Rebuild();
}

void Joint::SetAxis(const glm::vec3& axis) {
  axis_ = axis;
  Rebuild();
}

}  // namespace engine
