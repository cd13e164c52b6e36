#pragma once

#include <glm/vec3.hpp>

#include <memory>

#include "engine/core/Component.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class PhysicsSystem;

namespace physics_detail {
struct JointState;
class World3D;
}  // namespace physics_detail

// A constraint between the Rigidbody on this joint's object and `connectedBody` (the world
// when empty), as a ragdoll needs. The joint is made at the first physics step at which both
// bodies are live, from their poses then: the connected side's anchor is wherever this
// side's anchor lies at that moment, and later rebuilds (a body switched off and on again)
// reuse those frames.
//
// Content (shared by every kind): "connectedBody" (path of an object with a Rigidbody; empty
// = the world), "anchor" ([0,0,0]: the pivot in this object's local units), "axis" ([1,0,0]:
// the main axis in this object's local axes), "enableCollision" (false: the two bodies pass
// through each other).
class Joint : public Component {
  FALLLINE_COMPONENT(Joint)

 public:
  Joint();
  ~Joint() override;

  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  const glm::vec3& anchor() const { return anchor_; }
  const glm::vec3& axis() const { return axis_; }
  bool enableCollision() const { return enableCollision_; }
  // Changing these rebuilds the joint at the next step from the poses then.
  void SetConnectedBody(Rigidbody* body);
  void SetAnchor(const glm::vec3& anchor);
  void SetAxis(const glm::vec3& axis);
  // Rebuilds the joint at the next step from the poses then (after editing limits).
  void Rebuild();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Joint>& t) {
    t.Field("connectedBody", &Joint::connectedBody_)
        .Field("anchor", &Joint::anchor_)
        .Field("axis", &Joint::axis_)
        .Field("enableCollision", &Joint::enableCollision_);
  }

 private:
  friend class physics_detail::World3D;

  Ref<Rigidbody> connectedBody_;
  glm::vec3 anchor_{0.0f};
  glm::vec3 axis_{1.0f, 0.0f, 0.0f};
  bool enableCollision_ = false;
  PhysicsSystem* system_ = nullptr;
  std::unique_ptr<physics_detail::JointState> state_;
};

// Holds the two bodies in their relative pose.
class FixedJoint : public Joint {
  FALLLINE_COMPONENT(FixedJoint)

 public:
  static void Describe(TypeBuilder<FixedJoint>& t) { t.Base<Joint>(); }
};

// Turns about `axis` only, optionally between two angles measured from the pose at creation.
// Content: "useLimits" (false), "minAngle" (-45), "maxAngle" (45), degrees.
class HingeJoint : public Joint {
  FALLLINE_COMPONENT(HingeJoint)

 public:
  bool useLimits = false;
  float minAngle = -45.0f;  // degrees
  float maxAngle = 45.0f;   // degrees

  static void Describe(TypeBuilder<HingeJoint>& t) {
    t.Base<Joint>()
        .Field("useLimits", &HingeJoint::useLimits)
        .Field("minAngle", &HingeJoint::minAngle)
        .Field("maxAngle", &HingeJoint::maxAngle);
  }
};

// A ball and socket: `axis` is the twist axis, which may swing inside a cone about the pose
// at creation, while the connected body twists about it within +/- twistLimit. swing1Limit
// is the swing about `swingAxis`, swing2Limit about the axis at right angles to both.
// Content: "swingAxis" ([0,1,0]), "swing1Limit" (45), "swing2Limit" (45), "twistLimit" (20),
// degrees.
class BallSocketJoint : public Joint {
  FALLLINE_COMPONENT(BallSocketJoint)

 public:
  glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};
  float swing1Limit = 45.0f;  // degrees
  float swing2Limit = 45.0f;  // degrees
  float twistLimit = 20.0f;   // degrees

  static void Describe(TypeBuilder<BallSocketJoint>& t) {
    t.Base<Joint>()
        .Field("swingAxis", &BallSocketJoint::swingAxis)
        .Field("swing1Limit", &BallSocketJoint::swing1Limit)
        .Field("swing2Limit", &BallSocketJoint::swing2Limit)
        .Field("twistLimit", &BallSocketJoint::twistLimit);
  }
};

}  // namespace engine
