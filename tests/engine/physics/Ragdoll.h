#pragma once

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace physics_testing {

// A ten-bone figure standing along +Z with its feet at the root's origin, built detached:
// pelvis, spine, chest, head, two upper arms, two upper and two lower legs, each bone a
// body under its parent bone's object, joined to it at the meeting point. Bodies start
// kinematic, as a ragdoll waiting to be let go.
struct Ragdoll {
  engine::SceneObject* root = nullptr;
  std::vector<engine::Rigidbody*> bodies;  // hierarchy order
  std::vector<engine::Joint*> joints;

  static Ragdoll Build(engine::Scene& scene, const glm::vec3& feet,
                       engine::SceneObject* parent = nullptr) {
    Ragdoll r;
    struct Bone {
      const char* name;
      int parent;        // index into the bones made so far; -1 for the pelvis
      glm::vec3 centre;  // world offset from the feet
      int shape;         // 0 box, 1 sphere, 2 capsule
      glm::vec3 size;    // box size; sphere radius in x; capsule radius, height, axis in x, y, z
      float mass;
      glm::vec3 anchor;  // pivot, in the bone's own frame
      glm::vec3 axis;
      int joint;  // 0 ball and socket, 1 knee hinge
    };
    const Bone bones[] = {
        {"Pelvis", -1, {0, 0, 1.0f}, 0, {0.35f, 0.2f, 0.2f}, 3.0f, {}, {}, 0},
        {"Spine", 0, {0, 0, 1.25f}, 0, {0.3f, 0.18f, 0.25f}, 3.0f, {0, 0, -0.125f}, {0, 0, 1}, 0},
        {"Chest", 1, {0, 0, 1.52f}, 0, {0.4f, 0.22f, 0.3f}, 4.0f, {0, 0, -0.15f}, {0, 0, 1}, 0},
        {"Head", 2, {0, 0, 1.8f}, 1, {0.12f, 0, 0}, 1.5f, {0, 0, -0.12f}, {0, 0, 1}, 0},
        {"ArmL", 2, {-0.38f, 0, 1.58f}, 2, {0.06f, 0.35f, 0}, 1.0f, {0.175f, 0, 0}, {-1, 0, 0}, 0},
        {"ArmR", 2, {0.38f, 0, 1.58f}, 2, {0.06f, 0.35f, 0}, 1.0f, {-0.175f, 0, 0}, {1, 0, 0}, 0},
        {"ThighL",
         0,
         {-0.12f, 0, 0.68f},
         2,
         {0.08f, 0.45f, 2},
         2.0f,
         {0, 0, 0.225f},
         {0, 0, -1},
         0},
        {"ThighR", 0, {0.12f, 0, 0.68f}, 2, {0.08f, 0.45f, 2}, 2.0f, {0, 0, 0.225f}, {0, 0, -1}, 0},
        {"ShinL", 6, {-0.12f, 0, 0.24f}, 2, {0.06f, 0.45f, 2}, 1.5f, {0, 0, 0.225f}, {1, 0, 0}, 1},
        {"ShinR", 7, {0.12f, 0, 0.24f}, 2, {0.06f, 0.45f, 2}, 1.5f, {0, 0, 0.225f}, {1, 0, 0}, 1},
    };
    r.root = &scene.CreateObject("Ragdoll", parent);
    r.root->transform().SetLocalPosition(feet);
    std::vector<engine::SceneObject*> made;
    for (const Bone& bone : bones) {
      engine::SceneObject* above =
          bone.parent < 0 ? r.root : made[static_cast<size_t>(bone.parent)];
      const glm::vec3 aboveCentre = bone.parent < 0 ? glm::vec3(0.0f) : bones[bone.parent].centre;
      engine::SceneObject& o = scene.CreateObject(bone.name, above);
      o.transform().SetLocalPosition(bone.centre - aboveCentre);
      auto& body = o.AddComponent<engine::Rigidbody>();
      body.SetMass(bone.mass);
      body.SetKinematic(true);
      body.SetDrag(0.1f);
      if (bone.shape == 0) {
        o.AddComponent<engine::BoxCollider>().SetSize(bone.size);
      } else if (bone.shape == 1) {
        o.AddComponent<engine::SphereCollider>().SetRadius(bone.size.x);
      } else {
        auto& capsule = o.AddComponent<engine::CapsuleCollider>();
        capsule.SetRadius(bone.size.x);
        capsule.SetHeight(bone.size.y);
        capsule.SetDirection(bone.size.z == 2 ? engine::CapsuleDirection::Z
                                              : engine::CapsuleDirection::X);
      }
      if (bone.parent >= 0) {
        engine::Joint* joint = nullptr;
        if (bone.joint == 1) {
          auto& hinge = o.AddComponent<engine::HingeJoint>();
          hinge.useLimits = true;
          hinge.minAngle = -120.0f;
          hinge.maxAngle = 0.0f;
          joint = &hinge;
        } else {
          auto& ball = o.AddComponent<engine::BallSocketJoint>();
          ball.swing1Limit = 50.0f;
          ball.swing2Limit = 40.0f;
          ball.twistLimit = 25.0f;
          joint = &ball;
        }
        joint->SetConnectedBody(r.bodies[static_cast<size_t>(bone.parent)]);
        joint->SetAnchor(bone.anchor);
        joint->SetAxis(bone.axis);
        r.joints.push_back(joint);
      }
      made.push_back(&o);
      r.bodies.push_back(&body);
    }
    return r;
  }
};

}  // namespace physics_testing
