/*
 * Keeps a body's settings and passes them, with velocities, forces and poses, to a Bullet rigid
 * body held in a BodyState made on first use. Setters store the value first and then tell the 3D
 * world, if there is one to tell. OnCreate fetches the physics system and must run before OnEnable
 * and OnDisable, which use it unchecked. Until then the calls work on the BodyState or the
 * object's transform alone.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/detail/Worlds.h"

namespace engine {

using physics_detail::BodyState;
using physics_detail::ToBt;
using physics_detail::ToGlm;

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() = default;

// Made on demand, so a velocity or force given before OnCreate has a body to land on. Mass and
// kinematic flag are read at that moment; later changes reach the body through Changed.
BodyState& Rigidbody::state() const {
  if (!state_) state_ = std::make_unique<BodyState>(mass_, isKinematic_);
  return *state_;
}

void Rigidbody::OnCreate() {
  system_ = &engine().RequireSystem<PhysicsSystem>();
  state();
}

void Rigidbody::OnEnable() {
  system_->worlds().world3.AddBody(*this);
  system_->worlds().world3.ApplyBodyValues(*this);
}

void Rigidbody::OnDisable() {
  system_->worlds().world3.RemoveBody(*this);
}

// A body that is not registered keeps the new values in its fields only; OnEnable applies them.
void Rigidbody::Changed() {
  if (system_ && state_ && state_->registered) system_->worlds().world3.BodyChanged(*this);
}

void Rigidbody::SetMass(float mass) {
  // Zero, negative and NaN masses fail the comparison and keep the old one: SetMass(-2) on a mass
  // of 3 leaves 3.
  mass_ = mass > 0.0f ? mass : mass_;
  Changed();
}

void Rigidbody::SetDrag(float drag) {
  // A negative or NaN drag becomes 0, since std::max returns its first argument unless the second
  // is greater.
  drag_ = std::max(0.0f, drag);
  if (state_) state_->dampingStep = 0.0f;
}

void Rigidbody::SetAngularDrag(float drag) {
  angularDrag_ = std::max(0.0f, drag);
  if (state_) state_->dampingStep = 0.0f;
}

void Rigidbody::SetUseGravity(bool useGravity) {
  if (useGravity_ == useGravity) return;
  useGravity_ = useGravity;
  Changed();
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  Changed();
}

void Rigidbody::SetFreezePosition(bool x, bool y, bool z) {
  freezePositionX_ = x;
  freezePositionY_ = y;
  freezePositionZ_ = z;
  // Needs a system and a state but, unlike Changed, not a registered body.
  if (system_ && state_) system_->worlds().world3.ApplyBodyValues(*this);
}

void Rigidbody::SetFreezeRotation(bool x, bool y, bool z) {
  freezeRotationX_ = x;
  freezeRotationY_ = y;
  freezeRotationZ_ = z;
  if (system_ && state_) system_->worlds().world3.ApplyBodyValues(*this);
}

glm::vec3 Rigidbody::velocity() const {
  return state_ ? ToGlm(state_->body->getLinearVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
  btRigidBody& body = *state().body;
  // The factor works per axis and drops motion along locked ones: with a factor of (0, 1, 1), a
  // velocity of (3, 2, 0) becomes (0, 2, 0).
  body.setLinearVelocity(ToBt(velocity) * body.getLinearFactor());
  if (!isKinematic_) body.activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
  return state_ ? ToGlm(state_->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
  btRigidBody& body = *state().body;
  body.setAngularVelocity(ToBt(velocity) * body.getAngularFactor());
  if (!isKinematic_) body.activate(true);
}

glm::vec3 Rigidbody::position() const {
  if (!state_ || !state_->inWorld) return transform().position();
  // Bullet's transform sits at the centre of mass; comInverse leads back to the object's origin.
  // With the centre 1 above the origin and an unturned body at height 5, the result is height 4.
  return ToGlm((state_->body->getWorldTransform() * state_->comInverse).getOrigin());
}

glm::quat Rigidbody::rotation() const {
  if (!state_ || !state_->inWorld) return transform().rotation();
  return ToGlm((state_->body->getWorldTransform() * state_->comInverse).getRotation());
}

glm::vec3 Rigidbody::worldCenterOfMass() const {
  if (!state_ || !state_->inWorld) return transform().position();
  return ToGlm(state_->body->getCenterOfMassPosition());
}

void Rigidbody::SetPosition(const glm::vec3& position) {
  if (system_) {
    system_->worlds().world3.Teleport(*this, &position, nullptr);
  } else {
    transform().SetPosition(position);
  }
}

void Rigidbody::SetRotation(const glm::quat& rotation) {
  if (system_) {
    system_->worlds().world3.Teleport(*this, nullptr, &rotation);
  } else {
    transform().SetRotation(rotation);
  }
}

// Only stores the target, so a second call before the step replaces the first. Position and
// rotation have separate flags, and either may be given alone.
void Rigidbody::MovePosition(const glm::vec3& position) {
  BodyState& s = state();
  s.hasMovePosition = true;
  s.movePosition = position;
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
  BodyState& s = state();
  s.hasMoveRotation = true;
  s.moveRotation = glm::normalize(rotation);
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody& body = *state().body;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Multiplying by the mass cancels Bullet's division by it: mass 2 and acceleration 3 give a
      // force of 6, which changes the velocity by 3 * step.
      body.applyCentralForce(f * mass_);
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor());
      break;
  }
  // Bullet does not move a sleeping body, so without this the push would not show.
  body.activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody& body = *state().body;
  const btVector3 t = ToBt(torque);
  // The mass-free modes change the spin directly; Acceleration by one step's worth.
  const float step = system_ ? engine().time().physicsStep() : Time::kDefaultPhysicsStep;
  switch (mode) {
    case ForceMode::Force:
      body.applyTorque(t);
      break;
    case ForceMode::Impulse:
      body.applyTorqueImpulse(t);
      break;
    case ForceMode::Acceleration:
      // An acceleration of 4 with a step of 0.02 adds 0.08 radians per second; the inertia plays
      // no part.
      body.setAngularVelocity(body.getAngularVelocity() + t * step * body.getAngularFactor());
      break;
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
      break;
  }
  body.activate(true);
}

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& point, ForceMode mode) {
  if (isKinematic_) return;
  btRigidBody& body = *state().body;
  // Bullet takes the lever arm from the centre of mass in world axes. A point at (2, 0, 0) with
  // the centre at (1, 0, 0) gives (1, 0, 0), and a force of (0, 3, 0) there turns with a torque of
  // (0, 0, 3).
  const btVector3 arm = ToBt(point) - ToBt(worldCenterOfMass());
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      body.applyForce(f, arm);
      break;
    case ForceMode::Acceleration:
      body.applyForce(f * mass_, arm);
      break;
    case ForceMode::Impulse:
      body.applyImpulse(f, arm);
      break;
    case ForceMode::VelocityChange:
      body.applyImpulse(f * mass_, arm);
      break;
  }
  body.activate(true);
}

bool Rigidbody::IsSleeping() const {
  return state_ && state_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::Sleep() {
  if (isKinematic_ || !state_ || !state_->inWorld) return;
  btRigidBody& body = *state_->body;
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  // The forced form sets the state even where Bullet's plain setter would refuse, as for a body
  // with deactivation disabled. The velocities are cleared first so that a later wake-up does not
  // resume the old motion.
  body.forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (isKinematic_ || !state_) return;
  state_->body->activate(true);
}

}  // namespace engine
