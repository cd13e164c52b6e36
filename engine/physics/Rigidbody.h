#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <memory>

#include "engine/core/Component.h"

namespace engine {

class PhysicsSystem;

namespace physics_detail {
struct BodyState;
class World3D;
}  // namespace physics_detail

// How AddForce and AddTorque change a body's motion.
enum class ForceMode : uint8_t {
  Force,           // continuous, over the next step: dv = F / m * step
  Acceleration,    // continuous, mass ignored: dv = a * step
  Impulse,         // at once: dv = J / m
  VelocityChange,  // at once, mass ignored: dv = v
};

// A simulated body. Its colliders are the Colliders on its object and below it (down to the
// next Rigidbody); its centre of mass is the middle of their volume.
//
// A dynamic body is moved by the physics world and writes its pose back to its object after
// every step. A kinematic one is moved by its object's transform (also when a parent moves
// it) or by MovePosition/MoveRotation, pushes dynamic bodies out of its way at the speed it
// moved, and is not pushed back. Moving a dynamic body's object (or a parent of it) teleports
// the body there, keeping its velocity.
//
// Velocities are world units (radians for angular) per second, in world axes. All calls
// may be made at any time, also from a notification; velocity changes and impulses take
// effect at once, continuous forces in the next step.
//
// Content: "mass" (1), "drag" (0, 1/s), "angularDrag" (0.05, 1/s), "useGravity" (true),
// "isKinematic" (false), "freezePositionX/Y/Z" and "freezeRotationX/Y/Z" (false: that
// world axis of motion or rotation is locked).
class Rigidbody : public Component {
  FALLLINE_COMPONENT(Rigidbody)

 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool useGravity);
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  void SetFreezePosition(bool x, bool y, bool z);
  void SetFreezeRotation(bool x, bool y, bool z);

  // The velocity of the centre of mass. A kinematic body reports the speed it last moved at;
  // setting it does not move it.
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);

  // The object's pose as the body holds it: a transform moved since the last step takes
  // over at the next one. Setting it teleports body and object together.
  glm::vec3 position() const;
  glm::quat rotation() const;
  void SetPosition(const glm::vec3& position);
  void SetRotation(const glm::quat& rotation);
  glm::vec3 worldCenterOfMass() const;

  // Kinematic bodies: arrive at the pose by the end of the next step, moving through the
  // space between (so they push what is in the way). Dynamic bodies are teleported then.
  void MovePosition(const glm::vec3& position);
  void MoveRotation(const glm::quat& rotation);

  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  // A force at a world point: also turns the body about its centre of mass.
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& point,
                          ForceMode mode = ForceMode::Force);

  // A body that has been nearly still for a while sleeps until something touches or moves it.
  bool IsSleeping() const;
  void Sleep();  // stops it too
  void WakeUp();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass_)
        .Field("drag", &Rigidbody::drag_)
        .Field("angularDrag", &Rigidbody::angularDrag_)
        .Field("useGravity", &Rigidbody::useGravity_)
        .Field("isKinematic", &Rigidbody::isKinematic_)
        .Field("freezePositionX", &Rigidbody::freezePositionX_)
        .Field("freezePositionY", &Rigidbody::freezePositionY_)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ_)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX_)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY_)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ_)
        .Operation("SetKinematic", &Rigidbody::SetKinematic)
        .Operation("Sleep", &Rigidbody::Sleep)
        .Operation("WakeUp", &Rigidbody::WakeUp);
  }

 private:
  friend class physics_detail::World3D;

  physics_detail::BodyState& state() const;
  void Changed();

  float mass_ = 1.0f;          // world mass units
  float drag_ = 0.0f;          // 1/s: the share of velocity lost per second, roughly
  float angularDrag_ = 0.05f;  // 1/s
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezePositionX_ = false;
  bool freezePositionY_ = false;
  bool freezePositionZ_ = false;
  bool freezeRotationX_ = false;
  bool freezeRotationY_ = false;
  bool freezeRotationZ_ = false;
  PhysicsSystem* system_ = nullptr;
  mutable std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
