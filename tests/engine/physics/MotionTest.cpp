#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysicsFixture.h"
#include "engine/content/TypeRegistry.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsTypes.h"

using engine::ForceMode;
using engine::Rigidbody;
using engine::SceneObject;
using physics_testing::PhysicsTest;

namespace {

class MotionTest : public PhysicsTest {};

enum class GroundKind { Box, Mesh, HeightField };

struct GroundCase {
  const char* name;
  GroundKind kind;
};

class SlidingTest : public PhysicsTest, public testing::WithParamInterface<GroundCase> {
 protected:
  // A flat surface at z = 0 covering x and y in [-50, 50], built the way the case says.
  void MakeGround() {
    switch (GetParam().kind) {
      case GroundKind::Box:
        Live(Ground());
        break;
      case GroundKind::Mesh: {
        // A 10 x 10 grid of quads, so the ball crosses many inner triangle edges.
        std::vector<glm::vec3> vertices;
        std::vector<int32_t> triangles;
        constexpr int kCells = 10;
        for (int y = 0; y <= kCells; ++y)
          for (int x = 0; x <= kCells; ++x)
            vertices.emplace_back(-50.0f + 10.0f * x, -50.0f + 10.0f * y, 0.0f);
        for (int y = 0; y < kCells; ++y) {
          for (int x = 0; x < kCells; ++x) {
            const int i = y * (kCells + 1) + x;
            triangles.insert(triangles.end(),
                             {i, i + 1, i + kCells + 2, i, i + kCells + 2, i + kCells + 1});
          }
        }
        SceneObject& ground = Make("Ground");
        ground.AddComponent<engine::MeshCollider>().SetMesh(vertices, triangles);
        Live(ground);
        break;
      }
      case GroundKind::HeightField: {
        SceneObject& ground = Make("Ground", glm::vec3(-50.0f, -50.0f, 0.0f));
        ground.AddComponent<engine::HeightFieldCollider>().SetHeights(
            21, 21, std::vector<float>(21 * 21, 0.0f), glm::vec2(100.0f));
        Live(ground);
        break;
      }
    }
  }
};

TEST_P(SlidingTest, SphereSlidingAtASetVelocityKeepsItsHeight) {
  MakeGround();
  engine::PhysicsMaterial ice;
  ice.friction = 0.0f;
  ice.frictionCombine = engine::PhysicsCombine::Minimum;
  SceneObject& ball = Ball("Ball", glm::vec3(-20.0f, 20.0f, 0.5f));
  ball.GetComponent<engine::SphereCollider>()->SetMaterial(&ice);
  Live(ball);
  Body(ball).SetVelocity(glm::vec3(6.0f, -8.0f, 0.0f));

  for (int i = 0; i < 250; ++i) {  // 5 s, 50 units, across several mesh cells
    Step();
    ASSERT_NEAR(ball.transform().position().z, 0.5f, 0.01f) << "step " << i;
  }
  const glm::vec3 v = Body(ball).velocity();
  EXPECT_NEAR(v.x, 6.0f, 0.05f);
  EXPECT_NEAR(v.y, -8.0f, 0.05f);
  EXPECT_NEAR(v.z, 0.0f, 0.05f);
  // The object follows the body: 5 s at the set velocity.
  EXPECT_NEAR(ball.transform().position().x, -20.0f + 30.0f, 0.3f);
  EXPECT_NEAR(ball.transform().position().y, 20.0f - 40.0f, 0.4f);
}

INSTANTIATE_TEST_SUITE_P(Grounds, SlidingTest,
                         testing::Values(GroundCase{"Box", GroundKind::Box},
                                         GroundCase{"Mesh", GroundKind::Mesh},
                                         GroundCase{"HeightField", GroundKind::HeightField}),
                         [](const testing::TestParamInfo<GroundCase>& info) {
                           return info.param.name;
                         });

struct ForceCase {
  const char* name;
  ForceMode mode;
  glm::vec3 push;
  glm::vec3 rightAway;  // velocity before the step
  glm::vec3 afterStep;
};

class ForceTest : public PhysicsTest, public testing::WithParamInterface<ForceCase> {};

TEST_P(ForceTest, ChangesVelocityByTheModesAmount) {
  // Mass 2, no gravity, one 0.02 s step.
  SceneObject& ball = Ball("Ball", glm::vec3(0.0f));
  Body(ball).SetMass(2.0f);
  Body(ball).SetUseGravity(false);
  Live(ball);
  Step();
  Body(ball).AddForce(GetParam().push, GetParam().mode);
  const glm::vec3 now = Body(ball).velocity();
  EXPECT_NEAR(now.x, GetParam().rightAway.x, 1e-5f);
  EXPECT_NEAR(now.y, GetParam().rightAway.y, 1e-5f);
  EXPECT_NEAR(now.z, GetParam().rightAway.z, 1e-5f);
  Step();
  const glm::vec3 after = Body(ball).velocity();
  EXPECT_NEAR(after.x, GetParam().afterStep.x, 1e-5f);
  EXPECT_NEAR(after.y, GetParam().afterStep.y, 1e-5f);
  EXPECT_NEAR(after.z, GetParam().afterStep.z, 1e-5f);
  // A continuous force acts once only.
  Step();
  const glm::vec3 later = Body(ball).velocity();
  EXPECT_NEAR(later.x, after.x, 1e-6f);
  EXPECT_NEAR(later.y, after.y, 1e-6f);
  EXPECT_NEAR(later.z, after.z, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceTest,
    testing::Values(
        // dv = F / m * dt = (10, -20, 30) / 2 * 0.02
        ForceCase{"Force", ForceMode::Force, {10, -20, 30}, {0, 0, 0}, {0.1f, -0.2f, 0.3f}},
        // dv = a * dt
        ForceCase{
            "Acceleration", ForceMode::Acceleration, {10, -20, 30}, {0, 0, 0}, {0.2f, -0.4f, 0.6f}},
        // dv = J / m, at once
        ForceCase{"Impulse", ForceMode::Impulse, {4, 0, -2}, {2, 0, -1}, {2, 0, -1}},
        // dv = v, at once
        ForceCase{"VelocityChange", ForceMode::VelocityChange, {4, 0, -2}, {4, 0, -2}, {4, 0, -2}}),
    [](const testing::TestParamInfo<ForceCase>& info) { return info.param.name; });

// A rider as the game builds one: a ball with a flat board part below it that turns every
// step, pressed onto the ground by strong gravity and driven along it at riding speed with
// its vertical speed left as measured. Resting on the surface it must not hop: no step may
// see it rise or fall.
TEST_F(MotionTest, ACompoundRiderWithATurningPartRestsOnABoxWithoutVerticalSpeed) {
  // The course's size: far from the box's middle its contact normals must still be exact.
  Live(Block("Course", glm::vec3(0.0f, -500.0f, -0.5f), glm::vec3(80.0f, 1040.0f, 1.0f)));
  engine::SceneObject& world = Make("World");
  world.AddComponent<engine::PhysicsSettings>().SetGravity({0.0f, 0.0f, -20.0f});
  Live(world);
  SceneObject& rider = Make("Rider", glm::vec3(-20.0f, -300.0f, 0.5f));
  rider.AddComponent<engine::Rigidbody>().SetFreezeRotation(true, true, true);
  rider.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
  SceneObject& board = Make("Board", glm::vec3(0.0f, 0.0f, -0.45f), &rider);
  board.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(0.35f, 1.5f, 0.06f));
  Live(rider);

  for (int i = 0; i < 250; ++i) {  // 5 s at 15.5 units / s, turning the board back and forth
    const float vz = Body(rider).velocity().z;
    Body(rider).SetVelocity(glm::vec3(4.0f, -15.0f, vz));
    board.transform().SetLocalRotation(
        glm::angleAxis(0.6f * std::sin(0.1f * static_cast<float>(i)), glm::vec3(0, 0, 1)));
    Step();
    if (i < 5) continue;  // settling onto the surface
    ASSERT_LE(std::abs(Body(rider).velocity().z), 0.005f) << "step " << i;
    ASSERT_NEAR(rider.transform().position().z, 0.5f, 0.001f) << "step " << i;
  }
}

TEST_F(MotionTest, GravityDragAndFrozenAxesShapeTheMotion) {
  SceneObject& falling = Ball("Falling", glm::vec3(0.0f, 0.0f, 10.0f));
  SceneObject& dragged = Ball("Dragged", glm::vec3(5.0f, 0.0f, 10.0f));
  SceneObject& locked = Ball("Locked", glm::vec3(10.0f, 0.0f, 10.0f));
  Body(dragged).SetUseGravity(false);
  Body(dragged).SetDrag(1.0f);
  Body(locked).SetFreezePosition(false, false, true);
  for (SceneObject* o : {&falling, &dragged, &locked}) Live(*o);
  Body(dragged).SetVelocity(glm::vec3(10.0f, 0.0f, 0.0f));
  Body(locked).SetVelocity(glm::vec3(1.0f, 0.0f, 5.0f));
  Step(10);
  // Gravity along -Z by default: 10 steps of 9.81 * 0.02.
  EXPECT_NEAR(Body(falling).velocity().z, -9.81f * 0.2f, 1e-4f);
  // A drag of 1/s keeps 1 / (1 + 0.02) of the velocity per step.
  EXPECT_NEAR(Body(dragged).velocity().x, 10.0f * std::pow(1.0f / 1.02f, 10.0f), 1e-3f);
  EXPECT_FLOAT_EQ(locked.transform().position().z, 10.0f);
  EXPECT_NEAR(locked.transform().position().x, 10.2f, 1e-4f);

  // Settings from content change the world: gravity along +Y, a shorter step.
  SceneObject& settings = Make("Settings");
  auto& values = settings.AddComponent<engine::PhysicsSettings>();
  values.SetGravity(glm::vec3(0.0f, 2.0f, 0.0f));
  values.SetPhysicsStep(0.01f);
  Live(settings);
  EXPECT_FLOAT_EQ(engine.time().physicsStep(), 0.01f);
  const float vy = Body(falling).velocity().y;
  engine.Tick(0.01f);
  EXPECT_NEAR(Body(falling).velocity().y - vy, 0.02f, 1e-5f);
}

struct PushCase {
  const char* name;
  bool byParent;  // moved through its parent's transform, else by MovePosition
};

class KinematicPushTest : public PhysicsTest, public testing::WithParamInterface<PushCase> {};

TEST_P(KinematicPushTest, KinematicBodyMovedIntoADynamicOnePushesIt) {
  // A kinematic 1 x 1 x 1 box sweeps along +X at 5 units/s into a resting ball.
  SceneObject& carrier = Make("Carrier", glm::vec3(-3.0f, 0.0f, 0.0f));
  SceneObject& pusher = Make("Pusher", glm::vec3(1.0f, 0.0f, 0.0f), &carrier);
  pusher.AddComponent<Rigidbody>().SetKinematic(true);
  pusher.AddComponent<engine::BoxCollider>();
  SceneObject& ball = Ball("Ball", glm::vec3(0.0f));
  Body(ball).SetUseGravity(false);
  Live(carrier);
  Live(ball);
  for (int i = 0; i < 40; ++i) {
    const float x = -2.0f + 0.1f * static_cast<float>(i + 1);
    if (GetParam().byParent) {
      carrier.transform().SetPosition(glm::vec3(x - 1.0f, 0.0f, 0.0f));
    } else {
      Body(pusher).MovePosition(glm::vec3(x, 0.0f, 0.0f));
    }
    Step();
    ASSERT_NEAR(pusher.transform().position().x, x, 1e-5f);
    ASSERT_NEAR(Body(pusher).position().x, x, 1e-5f);
  }
  // The box ends at x = 2, its face at 2.5: the ball was pushed ahead of it and keeps going.
  EXPECT_GT(ball.transform().position().x, 2.9f);
  EXPECT_GT(Body(ball).velocity().x, 4.0f);
  EXPECT_NEAR(Body(pusher).velocity().x, 5.0f, 1e-3f);
  EXPECT_NEAR(ball.transform().position().y, 0.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Moves, KinematicPushTest,
                         testing::Values(PushCase{"MovePosition", false},
                                         PushCase{"ParentTransform", true}),
                         [](const testing::TestParamInfo<PushCase>& info) {
                           return info.param.name;
                         });

TEST_F(MotionTest, MovingObjectsTeleportBodiesAndDetachingKeepsThePose) {
  SceneObject& ball = Ball("Ball", glm::vec3(0.0f));
  Body(ball).SetUseGravity(false);
  SceneObject& holder = Make("Holder", glm::vec3(0.0f, 10.0f, 0.0f));
  SceneObject& held = Make("Held", glm::vec3(0.0f, 0.0f, 2.0f), &holder);
  held.AddComponent<Rigidbody>().SetKinematic(true);
  held.AddComponent<engine::SphereCollider>();
  Live(ball);
  Live(holder);
  Body(ball).SetVelocity(glm::vec3(1.0f, 0.0f, 0.0f));
  Step();

  // Moving a dynamic body's object puts the body there; its velocity stays.
  ball.transform().SetPosition(glm::vec3(0.0f, -5.0f, 0.0f));
  Step();
  EXPECT_NEAR(ball.transform().position().y, -5.0f, 1e-6f);
  EXPECT_NEAR(ball.transform().position().x, 0.02f, 1e-5f);
  EXPECT_NEAR(Body(ball).velocity().x, 1.0f, 1e-6f);

  // A kinematic body under a moving parent follows it; once detached it stays where it was.
  holder.transform().SetPosition(glm::vec3(3.0f, 10.0f, 0.0f));
  Step();
  EXPECT_NEAR(Body(held).position().x, 3.0f, 1e-5f);
  held.SetParent(nullptr, true);
  holder.transform().SetPosition(glm::vec3(9.0f, 10.0f, 0.0f));
  Step(3);
  EXPECT_NEAR(Body(held).position().x, 3.0f, 1e-5f);
  EXPECT_NEAR(Body(held).position().z, 2.0f, 1e-5f);
  EXPECT_NEAR(Body(held).velocity().x, 0.0f, 1e-4f);

  // Switched to dynamic it falls; SetPosition teleports body and object together.
  Body(held).SetKinematic(false);
  Step(5);
  EXPECT_LT(held.transform().position().z, 2.0f);
  Body(held).SetPosition(glm::vec3(0.0f, 0.0f, 50.0f));
  EXPECT_FLOAT_EQ(held.transform().position().z, 50.0f);
  EXPECT_FLOAT_EQ(Body(held).position().z, 50.0f);
}

TEST_F(MotionTest, SleepingBodiesWakeWhenTold) {
  Live(Ground());
  SceneObject& ball = Ball("Ball", glm::vec3(0.0f, 0.0f, 0.5f));
  Live(ball);
  Step(200);  // resting for 4 s: asleep
  EXPECT_TRUE(Body(ball).IsSleeping());
  Body(ball).WakeUp();
  EXPECT_FALSE(Body(ball).IsSleeping());
  Body(ball).SetVelocity(glm::vec3(2.0f, 0.0f, 0.0f));
  Step();
  EXPECT_GT(ball.transform().position().x, 0.0f);
  Body(ball).Sleep();
  EXPECT_TRUE(Body(ball).IsSleeping());
  EXPECT_EQ(Body(ball).velocity(), glm::vec3(0.0f));
}

TEST_F(MotionTest, NonFiniteBodyIsStoppedAndReportedOnce) {
  SceneObject& bad = Ball("Bad", glm::vec3(0.0f, 0.0f, 5.0f));
  SceneObject& good = Ball("Good", glm::vec3(10.0f, 0.0f, 5.0f));
  Live(bad);
  Live(good);
  Step();
  const glm::vec3 before = bad.transform().position();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Body(bad).SetVelocity(glm::vec3(nan, 0.0f, 0.0f));
  Step();
  // Stopped where it was before the step, then simulated on from rest.
  EXPECT_EQ(bad.transform().position().x, before.x);
  EXPECT_NEAR(bad.transform().position().z, before.z, 0.01f);
  EXPECT_EQ(Body(bad).velocity().x, 0.0f);
  EXPECT_NEAR(Body(bad).velocity().z, -9.81f * kStep, 1e-4f);
  Body(bad).SetVelocity(glm::vec3(0.0f, std::numeric_limits<float>::infinity(), 0.0f));
  Body(bad).AddForce(glm::vec3(nan), ForceMode::Force);
  Step(3);
  EXPECT_TRUE(std::isfinite(bad.transform().position().x));
  int reports = 0;
  for (const auto& line : engine.log().Lines())
    if (line.text.find("non-finite") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
  // The rest of the world carries on, the stopped body too.
  EXPECT_LT(good.transform().position().z, 5.0f);
  Step(5);
  EXPECT_LT(bad.transform().position().z, before.z);

  // Broken transforms: a static collider moved to NaN stays put, a body scaled by NaN loses
  // its shape; both are reported and nothing hangs.
  SceneObject& post = Live(Block("Post", glm::vec3(20.0f, 0.0f, 0.0f), glm::vec3(1.0f)));
  Step();
  post.transform().SetPosition(glm::vec3(nan));
  good.transform().SetLocalScale(glm::vec3(nan));
  Step(3);
  int broken = 0;
  for (const auto& line : engine.log().Lines())
    if (line.text.find("Post") != std::string::npos || line.text.find("Good") != std::string::npos)
      ++broken;
  EXPECT_EQ(broken, 2);
}

TEST_F(MotionTest, MaterialsCombineByTheStrongerRule) {
  using engine::PhysicsCombine;
  engine::PhysicsMaterial a;
  engine::PhysicsMaterial b;
  a.friction = 0.2f;
  b.friction = 0.8f;
  struct Case {
    PhysicsCombine ruleA, ruleB;
    float expected;
  };
  for (const Case& c : {Case{PhysicsCombine::Average, PhysicsCombine::Average, 0.5f},
                        Case{PhysicsCombine::Minimum, PhysicsCombine::Average, 0.2f},
                        Case{PhysicsCombine::Minimum, PhysicsCombine::Multiply, 0.16f},
                        Case{PhysicsCombine::Maximum, PhysicsCombine::Multiply, 0.8f}}) {
    a.frictionCombine = c.ruleA;
    b.frictionCombine = c.ruleB;
    EXPECT_NEAR(engine::PhysicsMaterial::CombineFriction(&a, &b), c.expected, 1e-6f);
    EXPECT_NEAR(engine::PhysicsMaterial::CombineFriction(&b, &a), c.expected, 1e-6f);
  }
  a.frictionCombine = PhysicsCombine::Average;
  EXPECT_NEAR(engine::PhysicsMaterial::CombineFriction(&a, nullptr), 0.4f, 1e-6f);  // default 0.6

  // Bounciness at work: a ball dropped on an elastic floor comes most of the way back up;
  // one given a dead material at run time does not.
  engine::PhysicsMaterial rubber;
  rubber.bounciness = 1.0f;
  rubber.bounceCombine = PhysicsCombine::Maximum;
  engine::PhysicsMaterial dead;
  dead.bounciness = 0.0f;
  dead.bounceCombine = PhysicsCombine::Minimum;
  Live(Ground());
  SceneObject& bouncy = Ball("Bouncy", glm::vec3(0.0f, 0.0f, 5.0f));
  SceneObject& thud = Ball("Thud", glm::vec3(5.0f, 0.0f, 5.0f));
  bouncy.GetComponent<engine::SphereCollider>()->SetMaterial(&rubber);
  thud.GetComponent<engine::SphereCollider>()->SetMaterial(&rubber);
  Live(bouncy);
  Live(thud);
  thud.GetComponent<engine::SphereCollider>()->SetMaterial(&dead);
  float peakAfterBounce = 0.0f;
  bool bounced = false;
  for (int i = 0; i < 150; ++i) {
    Step();
    if (Body(bouncy).velocity().z > 0.0f) bounced = true;
    if (bounced) peakAfterBounce = std::max(peakAfterBounce, bouncy.transform().position().z);
  }
  EXPECT_GT(peakAfterBounce, 4.0f);
  EXPECT_NEAR(thud.transform().position().z, 0.5f, 0.02f);
}

TEST_F(MotionTest, RegistersEveryContentType) {
  engine::TypeRegistry registry;
  engine::RegisterPhysicsTypes(registry);
  for (const char* name :
       {"PhysicsSettings", "PhysicsMaterial", "Rigidbody", "SphereCollider", "BoxCollider",
        "CapsuleCollider", "MeshCollider", "HeightFieldCollider", "FixedJoint", "HingeJoint",
        "BallSocketJoint", "Rigidbody2D", "BoxCollider2D", "CircleCollider2D", "PolygonCollider2D"})
    EXPECT_NE(registry.Find(name), nullptr) << name;
  // Shared fields come from the base types.
  EXPECT_NE(registry.Find("SphereCollider")->FindField("isTrigger"), nullptr);
  EXPECT_NE(registry.Find("HingeJoint")->FindField("connectedBody"), nullptr);
  EXPECT_NE(registry.Find("Rigidbody")->FindField("freezeRotationZ"), nullptr);
  EXPECT_TRUE(registry.Find("SphereCollider")->IsA(engine::TypeOf<engine::Collider>()));
}

}  // namespace
