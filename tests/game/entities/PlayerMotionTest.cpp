#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/entities/Player.h"

using Kestrel::Core::Data::PlayerData;
using Kestrel::Core::Entities::Player;

namespace {

// A rider in empty space (no gravity, no drag), so that each velocity step alone decides
// its motion.
class PlayerMotionTest : public testing::Test {
 protected:
  void SetUp() override {
    data.maxSpeed = 10.0f;
    data.maxAngle = 60.0f;
    data.accelarationCoefficient = 0.1f;
    data.speedToAngleCoefficient = 0.5f;
    data.maxJumpSpeed = 5.0f;
    engine::SceneObject& world = engine.scene().CreateObject("World");
    world.AddComponent<engine::PhysicsSettings>().SetGravity({0, 0, 0});
    engine.scene().Attach(world);

    engine::SceneObject& rider = engine.scene().CreateObject("Rider");
    body = &rider.AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    body->SetDrag(0.0f);
    board = &engine.scene().CreateObject("Board", &rider);
    player = &rider.AddComponent<Player>();
    player->_rigidbody = body;
    player->_board = board;
    player->_playerData = &data;
    engine.scene().Attach(rider);
    engine.Tick(0.0f);  // start: the target points straight down the course
  }

  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) engine.Tick(0.02f);
  }

  engine::Engine engine;
  PlayerData data;
  engine::Rigidbody* body = nullptr;
  engine::SceneObject* board = nullptr;
  Player* player = nullptr;
};

TEST_F(PlayerMotionTest, DragsTurnTheBoardByTheChangeOfOffset) {
  player->ChangeAngle(0.0f);
  player->ChangeAngle(12.0f);
  player->ChangeAngle(20.0f);
  EXPECT_FLOAT_EQ(player->angle(), -20.0f);  // the board turns at once
  player->ChangeAngle(20.0f);                // the same offset again
  EXPECT_FLOAT_EQ(player->angle(), -20.0f);
  // The step takes the change of all drags since the last one, then keeps three quarters.
  Step();
  EXPECT_FLOAT_EQ(player->turnVelocityCoefficient(), -20.0f * 0.75f);
  Step();  // no drag: the finger did not travel in this step
  EXPECT_FLOAT_EQ(player->turnVelocityCoefficient(), 0.0f);
  player->ResetAngle();
  player->ChangeAngle(0.0f);  // a new finger down
  EXPECT_FLOAT_EQ(player->angle(), -20.0f);
  Step();
  EXPECT_FLOAT_EQ(player->turnVelocityCoefficient(), 0.0f);

  // Past the limit and back: the angle leaves the limit by the full change at once.
  player->ChangeAngle(-200.0f);
  EXPECT_FLOAT_EQ(player->angle(), 60.0f);
  player->ChangeAngle(-190.0f);
  EXPECT_FLOAT_EQ(player->angle(), 50.0f);
  const glm::vec3 target = player->speedVector();
  EXPECT_NEAR(target.x, 10.0f * std::sin(glm::radians(50.0f)), 1e-4f);
  EXPECT_NEAR(target.y, -10.0f * std::cos(glm::radians(50.0f)), 1e-4f);
  EXPECT_NEAR(board->transform().localEulerAngles().y, 50.0f, 1e-3f);
}

TEST_F(PlayerMotionTest, TheGroundStepPullsThePlanarVelocityTowardsTheHeading) {
  Step();
  // From rest: 10% of the way to (0, -10), scaled by (cos 0 * 0.5 + 0.5) = 1.
  EXPECT_NEAR(body->velocity().y, -1.0f, 1e-5f);
  Step();
  EXPECT_NEAR(body->velocity().y, -1.9f, 1e-5f);
  EXPECT_NEAR(player->angleChange(), 0.0f, 1e-3f);
}

TEST_F(PlayerMotionTest, TurningCostsSpeedByTheTurningCoefficient) {
  struct Case {
    float speedTurningCoefficient;
    float expectedSpeed;
  };
  // A 30 degree request: coefficient 0 zeroes the planar speed, 1 keeps it all.
  for (const Case& c : {Case{0.0f, 0.0f}, Case{1.0f, 5.0f}}) {
    data.speedTurningCoefficient = c.speedTurningCoefficient;
    data.accelarationCoefficient = 0.0f;
    body->SetVelocity({0, -5, 0});
    player->ChangeAngle(0.0f);
    player->ChangeAngle(30.0f);
    Step();
    EXPECT_NEAR(glm::length(body->velocity()), c.expectedSpeed, 1e-4f) << c.speedTurningCoefficient;
    player->ResetAngle();
    player->ChangeAngle(0.0f);
    player->ChangeAngle(-30.0f);  // straighten the board for the next case
    player->ResetAngle();
    Step();
  }
}

// The same smooth slalom of the finger, reported by the screen at different rates (the
// frame rate follows the touch rate, as on a phone), ends in the same place.
TEST_F(PlayerMotionTest, TheSameFingerPathAtAnyTouchRateGivesTheSameRide) {
  data.speedTurningCoefficient = 0.6f;  // turning costs speed, as in the game
  data.accelarationCoefficient = 0.02f;
  data.sensitivity = 0.35f;
  auto ride = [&](int eventsPerSecond) {
    player->Reset();
    player->ResetAngle();
    player->ChangeAngle(0.0f);
    const float frame = 1.0f / static_cast<float>(eventsPerSecond);
    const int frames = 18 * eventsPerSecond;
    for (int i = 1; i <= frames; ++i) {
      engine.Tick(frame);
      const float t = static_cast<float>(i) * frame;
      player->ChangeAngle(160.0f * std::sin(6.2831853f * t / 3.0f));
    }
    return glm::vec3(body->transform().position());
  };
  const glm::vec3 at60 = ride(60);
  const float travelled = glm::length(at60);
  ASSERT_GT(travelled, 50.0f);
  for (int rate : {30, 120, 240}) {
    const glm::vec3 end = ride(rate);
    EXPECT_LE(glm::length(end - at60), 0.01f * travelled)
        << rate << " events a second end at (" << end.x << ", " << end.y << "), 60 at (" << at60.x
        << ", " << at60.y << ")";
  }
}

TEST_F(PlayerMotionTest, AFullyTurnedBoardDoesNotAccelerateWithFullAngleCoefficient) {
  data.maxAngle = 90.0f;
  data.speedToAngleCoefficient = 1.0f;
  player->ChangeAngle(-90.0f);
  Step(5);
  EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 1e-5f);
}

TEST_F(PlayerMotionTest, AtTopSpeedNothingIsSteeredOrTracked) {
  int jumps = 0;
  player->onJump.Subscribe(this, [&](float) { ++jumps; });
  body->SetVelocity({10.0f, 0.0f, 3.0f});
  Step(3);
  EXPECT_NEAR(body->velocity().x, 10.0f, 1e-4f);
  EXPECT_EQ(jumps, 0);
  EXPECT_FALSE(player->isJumping());
}

TEST_F(PlayerMotionTest, VerticalSpeedOfExactlyTheThresholdCountsAsGround) {
  body->SetVelocity({0.0f, -1.0f, 0.005f});
  engine.time().SetTimeScale(1.0f);
  player->OnPhysicsStep();  // measure the velocity as set, before any simulation
  EXPECT_FALSE(player->isJumping());
  body->SetVelocity({0.0f, -1.0f, 0.0051f});
  player->OnPhysicsStep();
  EXPECT_TRUE(player->isJumping());
}

TEST_F(PlayerMotionTest, OnJumpSumsToThePlanarLengthOfTheFlight) {
  float flown = 0.0f;
  int landings = 0;
  player->onJump.Subscribe(this, [&](float d) { flown += d; });
  player->onJumpFinished.Subscribe(this, [&] { ++landings; });
  body->SetVelocity({3.0f, -4.0f, 2.0f});
  const glm::vec3 start = body->position();
  Step(10);
  EXPECT_NEAR(flown, glm::length(glm::vec2(body->position() - start)), 1e-3f);
  EXPECT_EQ(landings, 0);
  body->SetVelocity({3.0f, -4.0f, 0.0f});
  Step();
  EXPECT_EQ(landings, 1);
  Step();
  EXPECT_EQ(landings, 1);
}

TEST_F(PlayerMotionTest, AJumpAtRestGivesNoImpulseAndSuspendsSteeringUntilALanding) {
  player->Jump(true);
  Step(3);
  EXPECT_EQ(body->velocity(), glm::vec3(0.0f));  // steering is off: nothing is pulled

  body->SetVelocity({0.0f, -5.0f, 0.0f});
  Step();              // still steering-free: the measured velocity is kept
  player->Jump(true);  // a jump at half speed: half the impulse
  EXPECT_NEAR(body->velocity().z, 2.5f, 1e-4f);
  Step();
  EXPECT_TRUE(player->isJumping());
  player->Jump(false);  // ignored while airborne
  body->SetVelocity({0.0f, -5.0f, 0.0f});
  Step();  // landing: steering resumes in the next step
  Step();
  EXPECT_NEAR(body->velocity().y, -5.5f, 1e-4f);
}

TEST_F(PlayerMotionTest, VelocityAngleAtRestIsHalfATurnLessTheBoardAngle) {
  player->ChangeAngle(-15.0f);
  data.accelarationCoefficient = 0.0f;
  engine.Tick(0.0f);
  EXPECT_FLOAT_EQ(player->velocityAngle(), 180.0f - 15.0f);
}

}  // namespace
