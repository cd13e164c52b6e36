#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace {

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
  ExpectNear(child.transform().position(), {1, 2, 0});
  ExpectNear(child.transform().right(), {0, 1, 0});

  child.transform().SetPosition({5, 5, 5});
  ExpectNear(child.transform().position(), {5, 5, 5});
  ExpectNear(child.transform().InverseTransformPoint(child.transform().TransformPoint({1, 2, 3})),
             {1, 2, 3});
}

}  // namespace
