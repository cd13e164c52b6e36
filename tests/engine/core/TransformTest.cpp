/*
 * Checks the transform arithmetic: Euler conversion, composition through parents, and a separate
 * drawn pose that can differ from the real one. The tests set poses on short parent chains and
 * compare the resulting world values with ones worked out by hand. Parents are turned and scaled
 * as well as moved, so that a wrong order of scale, rotation and translation shows up. Comparisons
 * are mostly within a tolerance because the values pass through rotations in float.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Engine.h"

namespace {

// The tolerance is absolute and applies to each component on its own. A failure is reported at
// these lines, not at the caller's.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(TransformTest, EulerAnglesRoundTripInZThenXThenYOrder) {
  const glm::vec3 cases[] = {
      {0, 0, 0}, {30, 45, 60}, {-90 + 360, 0, 0}, {10, 200, 350}, {90, 30, 0}};
  for (const glm::vec3& euler : cases) {
    const glm::quat q = engine::Transform::QuatFromEuler(euler);
    const glm::quat back = engine::Transform::QuatFromEuler(engine::Transform::EulerFromQuat(q));
    // Compares rotations, not angles, since different angle triples can mean the same turn,
    // notably with X at 90 or 270 degrees. The absolute value is needed because q and -q are one
    // rotation.
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f)
        << euler.x << " " << euler.y << " " << euler.z;
  }
  // Z turns first: (0, 90, 90) takes +X to +Y (about Z), then to +Y still (about Y).
  ExpectNear(engine::Transform::QuatFromEuler({0, 90, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
  ExpectNear(engine::Transform::QuatFromEuler({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
}

TEST(TransformTest, WorldValuesComposeThroughTheParentChain) {
  engine::Engine engine;
  engine::SceneObject& parent = engine.scene().Spawn("parent");
  engine::SceneObject& child = engine.scene().Spawn("child", &parent);
  parent.transform().SetPosition({1, 0, 0});
  parent.transform().SetEulerAngles({0, 0, 90});
  parent.transform().SetLocalScale({2, 2, 2});
  child.transform().SetLocalPosition({1, 0, 0});
  // Scale first gives (2, 0, 0), the quarter turn (0, 2, 0), and the parent's position (1, 2, 0).
  ExpectNear(child.transform().position(), {1, 2, 0});
  // A direction stays at unit length in spite of the parent's scale of 2.
  ExpectNear(child.transform().right(), {0, 1, 0});

  // This takes a world position, so it has to be carried back through the parent's turn and scale
  // to be stored as a local one.
  child.transform().SetPosition({5, 5, 5});
  ExpectNear(child.transform().position(), {5, 5, 5});
  ExpectNear(child.transform().InverseTransformPoint(child.transform().TransformPoint({1, 2, 3})),
             {1, 2, 3});
}

TEST(TransformTest, ADrawnPoseIsDrawnWithItsChildrenUntilThePoseOrParentChanges) {
  engine::Engine engine;
  engine::SceneObject& parent = engine.scene().Spawn("parent");
  engine::SceneObject& body = engine.scene().Spawn("body", &parent);
  engine::SceneObject& part = engine.scene().Spawn("part", &body);
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 0, 90});
  parent.transform().SetLocalScale({2, 2, 2});
  body.transform().SetPosition({0, 0, 0});
  part.transform().SetLocalPosition({0, 1, 0});
  const glm::vec3 partPose = part.transform().position();
  EXPECT_EQ(part.transform().drawnLocalToWorld(), part.transform().localToWorld());

  // A world pose under a turned, scaled parent; the part goes with it, the pose stays.
  const glm::quat turn = engine::Transform::QuatFromEuler({0, 0, 30});
  body.transform().SetDrawnPose({1, 2, 3}, turn);
  ExpectNear(body.transform().drawnPosition(), {1, 2, 3});
  EXPECT_NEAR(std::abs(glm::dot(body.transform().drawnRotation(), turn)), 1.0f, 1e-5f);
  // The part sits 1 unit along the body's Y, doubled by the parent's scale, and turns with the
  // drawn rotation instead of the real one.
  ExpectNear(part.transform().drawnPosition(), glm::vec3(1, 2, 3) + turn * glm::vec3(0, 2, 0));
  ExpectNear(part.transform().position(), partPose);
  ExpectNear(body.transform().position(), {0, 0, 0});
  // Moving the parent carries the drawn pose along.
  parent.transform().SetPosition({11, 0, 0});
  // The real move was 1 along X and the drawn position shifts by the same amount, so it is held
  // relative to the parent and not fixed in the world.
  ExpectNear(body.transform().drawnPosition(), {2, 2, 3});

  // A new pose (a teleport) or a new parent drops it.
  const std::function<void()> drops[] = {
      [&] {
        body.transform().SetLocalPosition({0, 0, 1});
      },
      [&] { body.transform().SetRotation(glm::quat(1, 0, 0, 0)); },
      [&] { body.SetParent(nullptr, true); },
  };
  // Each round sets a drawn position again, so every way of dropping it is tested from the same
  // start. The part is checked too, as it must fall back with the body.
  for (const auto& drop : drops) {
    body.transform().SetDrawnPosition({5, 5, 5});
    ExpectNear(body.transform().drawnPosition(), {5, 5, 5});
    drop();
    EXPECT_FALSE(body.transform().hasDrawnPose());
    ExpectNear(part.transform().drawnPosition(), part.transform().position());
  }
}

}  // namespace
