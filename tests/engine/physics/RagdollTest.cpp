/*
 * Drops a ragdoll from a moving rider and checks that it stays whole and comes to rest. The figure
 * first rides along switched off under the board, then is detached, switched on and given speed,
 * and 750 steps run with every body checked after each. The joint pivots are noted at release,
 * before any step, and compared again at rest, so a joint that came apart shows as a gap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"
#include "Ragdoll.h"

using engine::SceneObject;
using physics_testing::PhysicsTest;
using physics_testing::Ragdoll;

namespace {

class RagdollTest : public PhysicsTest {};

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(RagdollTest, ReleasedAtSpeedItSettlesInOnePieceWithinBounds) {
  Live(Ground());
  // Hidden under the board of a rider until the crash, as the game keeps it.
  SceneObject& rider = Make("Rider", glm::vec3(0.0f, 0.0f, 0.0f));
  SceneObject& board = Make("Board", glm::vec3(0.0f), &rider);
  Ragdoll ragdoll = Ragdoll::Build(engine.scene(), glm::vec3(0.0f, 0.0f, 0.05f), &board);
  // Switched off before Live attaches the rider, so its bodies stay out of the simulation; the
  // count of 0 below depends on it.
  ragdoll.root->SetActive(false);
  Live(rider);
  for (int i = 0; i < 10; ++i) {
    // 0.24 in a step of 0.02 s is 12 a second, the speed the bodies are let go at.
    rider.transform().Translate(glm::vec3(0.0f, -0.24f, 0.0f));
    Step();
  }
  EXPECT_EQ(physics->counts().bodies, 0);

  // The crash: detached where it stands, shown, let go at the rider's speed and spinning.
  ragdoll.root->SetParent(nullptr, true);
  ragdoll.root->SetActive(true);
  for (engine::Rigidbody* body : ragdoll.bodies) {
    body->SetKinematic(false);
    body->SetVelocity(glm::vec3(0.0f, -12.0f, 4.0f));
    body->AddForce(glm::vec3(0.0f, -12.0f, 0.0f), engine::ForceMode::Force);
  }
  ragdoll.bodies[0]->SetAngularVelocity(glm::vec3(4.0f, 0.0f, 3.0f));
  // Where each joint's pivot sits in the connected bone's frame, before anything moves.
  std::vector<glm::vec3> pivotsInParent;
  for (engine::Joint* joint : ragdoll.joints) {
    const glm::vec3 pivot = joint->transform().TransformPoint(joint->anchor());
    pivotsInParent.push_back(joint->connectedBody()->transform().InverseTransformPoint(pivot));
  }

  const glm::vec3 start = ragdoll.bodies[0]->position();
  float fastest = 0.0f;
  for (int i = 0; i < 750; ++i) {  // 15 s
    Step();
    for (engine::Rigidbody* body : ragdoll.bodies) {
      const glm::vec3 p = body->transform().position();
      // Checked before the speeds are compared: std::max keeps its first argument when the second
      // is NaN, so a NaN speed would never show in fastest.
      ASSERT_TRUE(Finite(p) && Finite(body->velocity()))
          << body->object().name() << " at step " << i;
      ASSERT_LT(glm::length(p - start), 60.0f) << body->object().name() << " at step " << i;
      ASSERT_GT(p.z, -0.2f) << body->object().name() << " fell through at step " << i;
      fastest = std::max(fastest, glm::length(body->velocity()));
    }
  }
  EXPECT_EQ(physics->counts().joints, 9);
  // Release speed is sqrt(12 * 12 + 4 * 4), about 12.6, so this leaves room for the tumble but not
  // for bones flung off by their joints.
  EXPECT_LT(fastest, 30.0f);
  for (engine::Rigidbody* body : ragdoll.bodies) {
    EXPECT_LT(glm::length(body->velocity()), 0.2f) << body->object().name();
    EXPECT_LT(body->transform().position().z, 0.6f) << body->object().name() << " is lying down";
  }
  for (size_t i = 0; i < ragdoll.joints.size(); ++i) {
    const engine::Joint& joint = *ragdoll.joints[i];
    const glm::vec3 here = joint.transform().TransformPoint(joint.anchor());
    const glm::vec3 there = joint.connectedBody()->transform().TransformPoint(pivotsInParent[i]);
    EXPECT_LT(glm::length(here - there), 0.05f) << joint.object().name();
  }
  // It slid and tumbled down the course before it stopped.
  EXPECT_LT(ragdoll.bodies[0]->position().y, start.y - 2.0f);
  // Any line in the engine's log fails the test and is quoted as the reason.
  for (const auto& line : engine.log().Lines()) ADD_FAILURE() << line.text;
}

}  // namespace
