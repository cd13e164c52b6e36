#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "PhysicsFixture.h"

using engine::Rigidbody;
using engine::SceneObject;
using physics_testing::ContactLog;
using physics_testing::Heard;
using physics_testing::PhysicsTest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Stops its body, from a routine resumed after each physics step, once the body's object
// has heard it entered a zone.
class Stopper : public engine::Component {
  FALLLINE_COMPONENT(Stopper)

 public:
  void OnStart() override { StartRoutine(Watch()); }
  engine::Routine Watch() {
    for (;;) {
      co_await engine::NextPhysicsStep();
      Heard().push_back("routine");
      const std::string entered = object().name() + ":TriggerBegin:Zone";
      if (std::find(Heard().begin(), Heard().end(), entered) != Heard().end())
        object().GetComponent<Rigidbody>()->SetVelocity(glm::vec3(0.0f));
    }
  }
};

class ContactTest : public PhysicsTest {
 protected:
  // A ball without gravity crossing a 2 x 2 x 2 trigger zone at the origin along -Y.
  void Crossing() {
    zone = &Live(Block("Zone", glm::vec3(0.0f), glm::vec3(2.0f), true));
    ball = &Live(Ball("Ball", glm::vec3(0.0f, 4.0f, 0.0f)));
    Body(*ball).SetUseGravity(false);
    Body(*ball).SetVelocity(glm::vec3(0.0f, -5.0f, 0.0f));
  }
  SceneObject* zone = nullptr;
  SceneObject* ball = nullptr;
};

TEST_F(ContactTest, TriggerReportsOneEnterAndOneLeaveToBothSides) {
  Crossing();
  float enteredAt = 0.0f;
  float leftAt = 0.0f;
  Log(*zone).react = [&](ContactLog&, const std::string& event, SceneObject& other) {
    if (event == "TriggerBegin") enteredAt = other.transform().position().y;
    if (event == "TriggerEnd") leftAt = other.transform().position().y;
  };
  Step(80);  // 8 units
  // The zone was created first: its side of the pair hears first.
  EXPECT_THAT(Heard(), ElementsAre("Zone:TriggerBegin:Ball", "Ball:TriggerBegin:Zone",
                                   "Zone:TriggerEnd:Ball", "Ball:TriggerEnd:Zone"));
  // Overlap starts at y = 1.5 and ends at y = -1.5; each is seen within two steps (the
  // step tests the poses it starts from, and a contact ends 0.02 units past the surface).
  EXPECT_LE(enteredAt, 1.5f);
  EXPECT_GT(enteredAt, 1.3f);
  EXPECT_LE(leftAt, -1.5f);
  EXPECT_GT(leftAt, -1.75f);
}

TEST_F(ContactTest, NotificationsComeBeforeRoutinesWaitingForTheStep) {
  Crossing();
  ball->AddComponent<Stopper>();
  Step(40);
  const auto enter = std::find(Heard().begin(), Heard().end(), "Zone:TriggerBegin:Ball");
  ASSERT_NE(enter, Heard().end());
  ASSERT_GE(Heard().end() - enter, 3);
  EXPECT_EQ(*(enter - 1), "routine");
  EXPECT_EQ(*(enter + 1), "Ball:TriggerBegin:Zone");
  EXPECT_EQ(*(enter + 2), "routine");
  EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "Zone:TriggerEnd:Ball"), 0);
}

struct LeaveCase {
  const char* name;
  void (*act)(SceneObject& ball);
  bool ballHearsIt;
};

class LeaveTest : public ContactTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveTest, ColliderGoingAwayInsideATriggerGivesOneLeave) {
  Crossing();
  Body(*ball).SetVelocity(glm::vec3(0.0f));
  ball->transform().SetPosition(glm::vec3(0.0f));
  Step(2);
  ASSERT_THAT(Heard(), ElementsAre("Zone:TriggerBegin:Ball", "Ball:TriggerBegin:Zone"));
  Heard().clear();
  GetParam().act(*ball);
  Step(3);
  if (GetParam().ballHearsIt) {
    EXPECT_THAT(Heard(), ElementsAre("Zone:TriggerEnd:Ball", "Ball:TriggerEnd:Zone"));
  } else {
    EXPECT_THAT(Heard(), ElementsAre("Zone:TriggerEnd:Ball"));
  }
  EXPECT_EQ(physics->counts().touchingPairs, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeaveTest,
    testing::Values(
        LeaveCase{"DisableCollider",
                  [](SceneObject& b) { b.GetComponent<engine::Collider>()->SetEnabled(false); },
                  true},
        LeaveCase{"DisableBody",
                  [](SceneObject& b) { b.GetComponent<Rigidbody>()->SetEnabled(false); }, true},
        LeaveCase{"DeactivateObject", [](SceneObject& b) { b.SetActive(false); }, false},
        LeaveCase{"DestroyObject", [](SceneObject& b) { b.scene().Destroy(b); }, false},
        LeaveCase{"Teleport",
                  [](SceneObject& b) { b.GetComponent<Rigidbody>()->SetPosition(glm::vec3(9.0f)); },
                  true}),
    [](const testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST_F(ContactTest, ReenabledColliderEntersAgain) {
  Crossing();
  Body(*ball).SetVelocity(glm::vec3(0.0f));
  ball->transform().SetPosition(glm::vec3(0.0f));
  Step(2);
  auto* collider = ball->GetComponent<engine::Collider>();
  collider->SetEnabled(false);
  collider->SetEnabled(true);
  Step(2);
  EXPECT_THAT(Heard(), ElementsAre("Zone:TriggerBegin:Ball", "Ball:TriggerBegin:Zone",
                                   "Zone:TriggerEnd:Ball", "Ball:TriggerEnd:Zone",
                                   "Zone:TriggerBegin:Ball", "Ball:TriggerBegin:Zone"));
}

TEST_F(ContactTest, StaticZoneFollowsMovesOfItselfAndOfEveryParentAfterQuietSteps) {
  // A resting ball; a zone under a holder, away from it. Quiet steps in between each move.
  ball = &Live(Ball("Ball", glm::vec3(0.0f)));
  Body(*ball).SetUseGravity(false);
  SceneObject& holder = Live(Make("Holder", glm::vec3(0.0f, 10.0f, 0.0f)));
  zone = &Live(Block("Zone", glm::vec3(0.0f), glm::vec3(2.0f), true));
  zone->SetParent(&holder, false);
  SceneObject& other = Live(Make("Other", glm::vec3(0.0f, -10.0f, 0.0f)));
  SceneObject& top = Live(Make("Top", glm::vec3(0.0f)));
  other.SetParent(&top, false);
  auto heardOfZone = [] {
    std::vector<std::string> zoneSide;
    for (const std::string& line : Heard())
      if (line.starts_with("Zone:")) zoneSide.push_back(line);
    return zoneSide;
  };
  Step(3);
  EXPECT_THAT(heardOfZone(), IsEmpty());

  holder.transform().SetPosition(glm::vec3(0.0f));  // the parent brings the zone over the ball
  Step(3);
  zone->transform().SetLocalPosition(glm::vec3(5.0f, 0.0f, 0.0f));  // the zone itself leaves
  Step(3);
  // Under a new parent (its world pose kept), moved by that parent's parent.
  zone->SetParent(&other, true);
  Step(3);
  top.transform().SetPosition(glm::vec3(-5.0f, 0.0f, 0.0f));
  Step(3);
  top.transform().SetLocalScale(glm::vec3(3.0f, 1.0f, 1.0f));  // leaves by a new scale
  Step(3);
  EXPECT_THAT(heardOfZone(), ElementsAre("Zone:TriggerBegin:Ball", "Zone:TriggerEnd:Ball",
                                         "Zone:TriggerBegin:Ball", "Zone:TriggerEnd:Ball"));
}

TEST_F(ContactTest, StandingKinematicTriggerKeepsItsTouchesUntilEitherSideMovesOrChanges) {
  // A kinematic pickup's sphere resting over a static box and a static capsule, as pickups
  // stand among rocks and trees; quiet steps between the changes.
  SceneObject& pickup = Live(Make("Pickup"));
  pickup.AddComponent<Rigidbody>().SetKinematic(true);
  auto& sphere = pickup.AddComponent<engine::SphereCollider>();
  sphere.SetRadius(1.0f);
  sphere.SetTrigger(true);
  pickup.AddComponent<ContactLog>();
  SceneObject& rock = Live(Block("Rock", glm::vec3(1.2f, 0.0f, 0.0f), glm::vec3(1.0f)));
  SceneObject& tree = Live(Make("Tree", glm::vec3(-1.2f, 0.0f, 0.0f)));
  tree.AddComponent<engine::CapsuleCollider>().SetRadius(0.5f);
  auto pickupSide = [] {
    std::vector<std::string> heard;
    for (const std::string& line : Heard())
      if (line.starts_with("Pickup:")) heard.push_back(line);
    Heard().clear();
    return heard;
  };
  Step(3);
  EXPECT_THAT(pickupSide(), testing::UnorderedElementsAre("Pickup:TriggerBegin:Rock",
                                                          "Pickup:TriggerBegin:Tree"));
  Step(30);
  EXPECT_THAT(pickupSide(), IsEmpty());
  EXPECT_EQ(physics->counts().touchingPairs, 2);

  // Each move keeps the boxes around the two sides overlapping: the shapes decide.
  rock.transform().SetPosition(glm::vec3(1.3f, 1.3f, 0.0f));  // the static side: its corner
  Step(3);                                                    // is 1.13 from the middle
  EXPECT_THAT(pickupSide(), ElementsAre("Pickup:TriggerEnd:Rock"));
  Body(pickup).MovePosition(glm::vec3(0.2f, 0.2f, 0.0f));  // the kinematic side, towards it
  Step(5);
  EXPECT_THAT(pickupSide(), ElementsAre("Pickup:TriggerBegin:Rock"));
  Step(30);
  EXPECT_THAT(pickupSide(), IsEmpty());
  sphere.SetRadius(0.5f);  // a new shape in place: clear of both
  Step(3);
  EXPECT_THAT(pickupSide(),
              testing::UnorderedElementsAre("Pickup:TriggerEnd:Rock", "Pickup:TriggerEnd:Tree"));
  sphere.SetRadius(1.0f);
  Step(3);
  EXPECT_THAT(pickupSide(), testing::UnorderedElementsAre("Pickup:TriggerBegin:Rock",
                                                          "Pickup:TriggerBegin:Tree"));
  EXPECT_EQ(physics->counts().touchingPairs, 2);
}

TEST_F(ContactTest, SolidCollisionReportsOnceWithTheOtherSideAndImpactVelocity) {
  SceneObject& ground = Live(Ground());
  SceneObject& ball = Live(Ball("Ball", glm::vec3(0.0f, 0.0f, 3.0f)));
  Step(100);  // falls 2.5 units, lands at about 7 units/s and comes to rest
  EXPECT_THAT(Heard(), ElementsAre("Ground:ContactBegin:Ball", "Ball:ContactBegin:Ground"));
  EXPECT_NEAR(ball.transform().position().z, 0.5f, 0.02f);

  const engine::Collision& seenByBall = Log(ball).lastCollision;
  EXPECT_EQ(seenByBall.object, &ground);
  EXPECT_EQ(seenByBall.collider, ground.GetComponent<engine::Collider>());
  EXPECT_EQ(seenByBall.rigidbody, nullptr);
  EXPECT_EQ(seenByBall.thisCollider, ball.GetComponent<engine::Collider>());
  EXPECT_NEAR(seenByBall.relativeVelocity.z, -7.0f, 0.3f);
  ASSERT_GE(seenByBall.contactCount, 1);
  EXPECT_NEAR(seenByBall.contact().normal.z, 1.0f, 1e-3f);  // from the ground towards the ball
  EXPECT_NEAR(seenByBall.contact().point.z, 0.0f, 0.2f);

  const engine::Collision& seenByGround = Log(ground).lastCollision;
  EXPECT_EQ(seenByGround.object, &ball);
  EXPECT_EQ(seenByGround.rigidbody, &Body(ball));
  EXPECT_NEAR(seenByGround.relativeVelocity.z, 7.0f, 0.3f);
  EXPECT_NEAR(seenByGround.contact().normal.z, -1.0f, 1e-3f);
}

TEST_F(ContactTest, NotificationsReachTheBodysObjectAndNameThePartThatTouched) {
  // A body with two solid spheres (one on a child object) and a trigger sphere on another
  // child; only the right-hand sphere reaches the zone, only the sensor the static post.
  SceneObject& zone = Live(Block("Zone", glm::vec3(3.0f, 0.0f, 0.0f), glm::vec3(2.0f), true));
  Live(Block("Post", glm::vec3(0.0f, 2.8f, 0.0f), glm::vec3(1.0f)));
  SceneObject& body = Make("Body");
  body.AddComponent<Rigidbody>().SetUseGravity(false);
  body.AddComponent<engine::SphereCollider>();
  body.AddComponent<ContactLog>();
  SceneObject& right = Make("Right", glm::vec3(2.0f, 0.0f, 0.0f), &body);
  right.AddComponent<engine::SphereCollider>();
  SceneObject& sensor = Make("Sensor", glm::vec3(0.0f, 2.0f, 0.0f), &body);
  sensor.AddComponent<engine::SphereCollider>().SetTrigger(true);
  sensor.AddComponent<ContactLog>();
  Live(body);
  Step(2);
  EXPECT_THAT(Heard(), ElementsAre("Zone:TriggerBegin:Right", "Body:TriggerBegin:Zone",
                                   "Post:TriggerBegin:Sensor", "Sensor:TriggerBegin:Post",
                                   "Body:TriggerBegin:Post"));
  // The middle of mass is halfway between the two solid spheres.
  EXPECT_NEAR(Body(body).worldCenterOfMass().x, 1.0f, 1e-5f);

  // Moving the part out of the zone inside the body (the body stays) ends the overlap.
  Heard().clear();
  right.transform().SetLocalPosition(glm::vec3(-2.0f, 0.0f, 0.0f));
  Step(2);
  EXPECT_THAT(Heard(), ElementsAre("Zone:TriggerEnd:Right", "Body:TriggerEnd:Zone"));
  EXPECT_NEAR(Body(body).worldCenterOfMass().x, -1.0f, 1e-5f);
  EXPECT_EQ(zone.name(), "Zone");
}

TEST_F(ContactTest, HandlersMayDestroyAndDisableDuringTheDispatch) {
  // The ball enters two zones in the same step; the first zone destroys the ball's object
  // and the second zone's, and disables a third collider that the ball also entered.
  SceneObject& first = Live(Block("First", glm::vec3(0.0f), glm::vec3(2.0f), true));
  SceneObject& second = Live(Block("Second", glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(2.0f), true));
  SceneObject& third = Live(Block("Third", glm::vec3(0.0f, 0.0f, -0.5f), glm::vec3(2.0f), true));
  SceneObject& ball = Live(Ball("Ball", glm::vec3(0.0f)));
  Body(ball).SetUseGravity(false);
  Log(first).react = [&](ContactLog&, const std::string& event, SceneObject& other) {
    if (event != "TriggerBegin") return;
    engine.scene().Destroy(other);
    engine.scene().Destroy(second);
    third.GetComponent<engine::Collider>()->SetEnabled(false);
  };
  const size_t objects = engine.scene().objectCount();
  Step();
  // The ball's and the second zone's components hear nothing once marked; the third zone
  // hears its enter and, in the same dispatch, the leave its disabling caused.
  EXPECT_THAT(Heard(), ElementsAre("First:TriggerBegin:Ball", "Third:TriggerBegin:Ball",
                                   "Third:TriggerEnd:Ball", "First:TriggerEnd:Ball"));
  EXPECT_EQ(engine.scene().objectCount(), objects - 2);
  Step(5);
  EXPECT_EQ(physics->counts().touchingPairs, 0);
  EXPECT_EQ(physics->counts().bodies, 0);
}

TEST_F(ContactTest, TwoDynamicBodiesMeetOnceAndBounceApart) {
  engine::PhysicsMaterial elastic;
  elastic.bounciness = 1.0f;
  SceneObject& left = Ball("Left", glm::vec3(-2.0f, 0.0f, 0.0f));
  SceneObject& right = Ball("Right", glm::vec3(2.0f, 0.0f, 0.0f));
  for (SceneObject* o : {&left, &right}) {
    Body(*o).SetUseGravity(false);
    o->GetComponent<engine::Collider>()->SetMaterial(&elastic);
    Live(*o);
  }
  Body(left).SetVelocity(glm::vec3(5.0f, 0.0f, 0.0f));
  Body(right).SetVelocity(glm::vec3(-5.0f, 0.0f, 0.0f));
  Step(50);
  EXPECT_THAT(Heard(), ElementsAre("Left:ContactBegin:Right", "Right:ContactBegin:Left"));
  EXPECT_NEAR(Log(left).lastCollision.relativeVelocity.x, 10.0f, 0.1f);
  EXPECT_NEAR(Log(right).lastCollision.relativeVelocity.x, -10.0f, 0.1f);
  EXPECT_LT(Body(left).velocity().x, -4.0f);
  EXPECT_GT(Body(right).velocity().x, 4.0f);
}

}  // namespace
