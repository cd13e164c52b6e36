#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.h"
#include "engine/core/Transform.h"

using engine::SceneObject;
using physics_testing::ContactLog;
using physics_testing::Heard;
using physics_testing::PhysicsTest;
using testing::ElementsAre;

namespace {

class Contact2DTest : public PhysicsTest {
 protected:
  // The rider: a 3D body without gravity sliding along -Y, and a child "Board" with a
  // following 2D body and a circle of radius 0.5 in the course plane.
  SceneObject& Rider(float x, float y, float speed) {
    SceneObject& rider = Ball("Rider", glm::vec3(x, y, 0.5f));
    Body(rider).SetUseGravity(false);
    SceneObject& board = Make("Board", glm::vec3(0.0f, 0.0f, -0.5f), &rider);
    board.AddComponent<engine::Rigidbody2D>();
    board.AddComponent<engine::CircleCollider2D>().SetRadius(0.5f);
    board.AddComponent<ContactLog>();
    Live(rider);
    Body(rider).SetVelocity(glm::vec3(0.0f, -speed, 0.0f));
    return rider;
  }
  SceneObject& Zone(const std::string& name, const glm::vec3& position) {
    SceneObject& zone = Make(name, position);
    zone.AddComponent<ContactLog>();
    return zone;
  }
};

TEST_F(Contact2DTest, ZoneInTheCoursePlaneReportsEnterAndLeave) {
  SceneObject& ridge = Zone("Ridge", glm::vec3(0.0f, 0.0f, 3.0f));  // its height plays no part
  auto& box = ridge.AddComponent<engine::BoxCollider2D>();
  box.SetSize(glm::vec2(6.0f, 2.0f));
  box.SetTrigger(true);
  Live(ridge);
  SceneObject& rider = Rider(0.0f, 5.0f, 5.0f);
  float enteredAt = 0.0f;
  Log(ridge).react = [&](ContactLog&, const std::string& event, SceneObject&) {
    if (event == "TriggerBegin2D") enteredAt = rider.transform().position().y;
  };
  Step(100);
  EXPECT_THAT(Heard(), ElementsAre("Ridge:TriggerBegin2D:Board", "Board:TriggerBegin2D:Ridge",
                                   "Ridge:TriggerEnd2D:Board", "Board:TriggerEnd2D:Ridge"));
  // The 2D world steps after the 3D one, on the poses it has just written (Box2D gives
  // polygons a skin of 0.01 units).
  EXPECT_LE(enteredAt, 1.52f);
  EXPECT_GT(enteredAt, 1.35f);
  EXPECT_EQ(physics->counts().colliders2D, 2);
  EXPECT_EQ(physics->counts().bodies2D, 1);
}

TEST_F(Contact2DTest, ConcaveZoneIsOneColliderToItsNeighbours) {
  // A "C" open towards +X: the rider's path at x = 0 crosses the upper arm, the gap, then
  // the lower arm. The outline is cut into triangles; they still count as one zone.
  SceneObject& zone = Zone("Hook", glm::vec3(0.0f));
  auto& polygon = zone.AddComponent<engine::PolygonCollider2D>();
  polygon.SetPoints({{-3, -3}, {3, -3}, {3, -1}, {-1, -1}, {-1, 1}, {3, 1}, {3, 3}, {-3, 3}});
  polygon.SetTrigger(true);
  Live(zone);
  Rider(0.0f, 5.0f, 5.0f);
  std::vector<float> changes;
  Log(zone).react = [&](ContactLog&, const std::string&, SceneObject& other) {
    changes.push_back(other.transform().position().y);
  };
  Step(100);
  EXPECT_THAT(Heard(), ElementsAre("Hook:TriggerBegin2D:Board", "Board:TriggerBegin2D:Hook",
                                   "Hook:TriggerEnd2D:Board", "Board:TriggerEnd2D:Hook",
                                   "Hook:TriggerBegin2D:Board", "Board:TriggerBegin2D:Hook",
                                   "Hook:TriggerEnd2D:Board", "Board:TriggerEnd2D:Hook"));
  ASSERT_EQ(changes.size(), 4u);
  const float expected[] = {3.5f, 0.5f, -0.5f, -3.5f};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(changes[i], expected[i], 0.12f) << i;
  EXPECT_TRUE(engine.log().Lines().empty());
}

TEST_F(Contact2DTest, StaticZoneFollowsItsObjectAndLeavesWhenDisabled) {
  // A thin bar along X from x = 0 to 6 under a resting rider at the origin.
  SceneObject& bar = Zone("Bar", glm::vec3(3.0f, 0.0f, 0.0f));
  auto& box = bar.AddComponent<engine::BoxCollider2D>();
  box.SetSize(glm::vec2(6.0f, 0.4f));
  box.SetTrigger(true);
  Live(bar);
  Rider(0.0f, 0.0f, 0.0f);
  Step(2);
  ASSERT_THAT(Heard(), ElementsAre("Bar:TriggerBegin2D:Board", "Board:TriggerBegin2D:Bar"));
  Heard().clear();

  // Turned a quarter about Z around its middle it spans x = 2.8 to 3.2 only.
  bar.transform().SetEulerAngles(glm::vec3(0.0f, 0.0f, 90.0f));
  Step(2);
  EXPECT_THAT(Heard(), ElementsAre("Bar:TriggerEnd2D:Board", "Board:TriggerEnd2D:Bar"));
  Heard().clear();
  bar.transform().SetEulerAngles(glm::vec3(0.0f));
  Step(2);
  EXPECT_THAT(Heard(), ElementsAre("Bar:TriggerBegin2D:Board", "Board:TriggerBegin2D:Bar"));
  Heard().clear();

  box.SetEnabled(false);
  Step();
  EXPECT_THAT(Heard(), ElementsAre("Bar:TriggerEnd2D:Board", "Board:TriggerEnd2D:Bar"));
  Heard().clear();
  box.SetEnabled(true);
  Step();
  EXPECT_THAT(Heard(), ElementsAre("Bar:TriggerBegin2D:Board", "Board:TriggerBegin2D:Bar"));
  EXPECT_EQ(physics->counts().touchingPairs2D, 1);
}

TEST_F(Contact2DTest, TwoStaticZonesOrTwoSolidShapesNeverMeet) {
  for (const char* name : {"A", "B"}) {
    SceneObject& zone = Zone(name, glm::vec3(0.0f));
    zone.AddComponent<engine::CircleCollider2D>().SetTrigger(true);
    Live(zone);
  }
  // A solid (non-trigger) shape on a following body meets solid zones without a word.
  SceneObject& solid = Zone("Solid", glm::vec3(0.0f));
  solid.AddComponent<engine::BoxCollider2D>();
  Live(solid);
  SceneObject& mover = Zone("Mover", glm::vec3(0.0f));
  mover.AddComponent<engine::Rigidbody2D>();
  mover.AddComponent<engine::BoxCollider2D>();
  Live(mover);
  Step(2);
  EXPECT_THAT(Heard(), ElementsAre("A:TriggerBegin2D:Mover", "Mover:TriggerBegin2D:A",
                                   "B:TriggerBegin2D:Mover", "Mover:TriggerBegin2D:B"));
}

}  // namespace
