#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/ParticleEmitter.h"
#include "game/core/fx/SlideTrail.h"
#include "game/core/fx/TrailGenerator.h"
#include "game/core/entities/Player.h"

using Kestrel::Core::Data::PlayerData;
using Kestrel::Core::Entities::Player;

namespace {

// A rider in empty space with one snow spray on each edge of the board and an animator
// with the three float parameters.
class PlayerPresentationTest : public testing::Test {
 protected:
  void SetUp() override {
    data.maxSpeed = 10.0f;
    data.maxAngle = 60.0f;
    data.accelarationCoefficient = 0.1f;
    data.speedToAngleCoefficient = 0.5f;
    data.speedTurningCoefficient = 0.2f;
    data.particlesBaseEmission = 40.0f;
    data.particlesMaxEmission = 120.0f;
    for (const char* name : {"Jump", "Speed", "Turn"})
      controller.parameters.push_back({name, engine::AnimParameterType::Float, 0.0f, false});

    engine::Scene& scene = engine.scene();
    engine::SceneObject& world = scene.CreateObject("World");
    world.AddComponent<engine::PhysicsSettings>().SetGravity({0, 0, 0});
    scene.Attach(world);

    engine::SceneObject& rider = scene.CreateObject("Rider");
    body = &rider.AddComponent<engine::Rigidbody>();
    body->SetUseGravity(false);
    body->SetDrag(0.0f);
    engine::SceneObject& board = scene.CreateObject("Board", &rider);
    left = &scene.CreateObject("Left Spray", &board).AddComponent<engine::ParticleEmitter>();
    right = &scene.CreateObject("Right Spray", &board).AddComponent<engine::ParticleEmitter>();
    animator = &rider.AddComponent<engine::Animator>();
    animator->controller = &controller;
    player = &rider.AddComponent<Player>();
    player->_rigidbody = body;
    player->_board = &board;
    player->_playerData = &data;
    player->_boardParticlesLeft = {left};
    player->_boardParticlesRight = {right};
    player->_animator = animator;
    scene.Attach(rider);
    engine.Tick(0.0f);
  }

  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) engine.Tick(0.02f);
  }

  engine::Engine engine;
  PlayerData data;
  engine::AnimatorController controller;
  engine::Rigidbody* body = nullptr;
  engine::ParticleEmitter* left = nullptr;
  engine::ParticleEmitter* right = nullptr;
  engine::Animator* animator = nullptr;
  Player* player = nullptr;
};

TEST_F(PlayerPresentationTest, SprayFollowsSpeedAndTheTurnedEdgeSpraysHardestWhileBraking) {
  // Gaining speed straight down: both edges at the base rate scaled by the squared speed.
  body->SetVelocity({0.0f, -5.0f, 0.0f});
  Step();
  EXPECT_FLOAT_EQ(left->emissionRate, 0.25f * 40.0f);
  EXPECT_FLOAT_EQ(right->emissionRate, 0.25f * 40.0f);

  // The board turned hard to +x: the turn takes speed away, and its edge sprays at the top.
  player->ChangeAngle(-50.0f);
  body->SetVelocity({0.0f, -8.0f, 0.0f});
  Step();
  EXPECT_GT(player->angle(), 0.0f);
  EXPECT_FLOAT_EQ(left->emissionRate, 120.0f);
  EXPECT_FLOAT_EQ(right->emissionRate, 0.64f * 40.0f);

  // Airborne: no snow at all, and the travel angle keeps its ground value.
  const float groundAngle = player->velocityAngle();
  body->SetVelocity({6.0f, -1.0f, 3.0f});
  Step();
  EXPECT_EQ(left->emissionRate, 0.0f);
  EXPECT_EQ(right->emissionRate, 0.0f);
  EXPECT_EQ(player->velocityAngle(), groundAngle);

  // Dead on the ground: never braking, so both edges use the base rate.
  body->SetVelocity({0.0f, -8.0f, 0.0f});
  player->Kill();
  Step();
  EXPECT_FLOAT_EQ(left->emissionRate, 0.64f * 40.0f);
  EXPECT_FLOAT_EQ(right->emissionRate, 0.64f * 40.0f);
}

TEST_F(PlayerPresentationTest, AnimationEasesFifteenPercentPerRenderedFrame) {
  body->SetVelocity({0.0f, -4.0f, 2.0f});  // airborne
  engine.Tick(0.02f);
  EXPECT_FLOAT_EQ(player->jumpAnimated(), 0.15f);
  // Frame time does not matter: a frame without a physics step eases just as far.
  engine.Tick(0.001f);
  EXPECT_FLOAT_EQ(player->jumpAnimated(), 0.15f + 0.85f * 0.15f);
  EXPECT_FLOAT_EQ(animator->GetFloat("Jump"), player->jumpAnimated());
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), player->speed());
  EXPECT_FLOAT_EQ(animator->GetFloat("Turn"), player->angleChangeAnimated());
}

TEST_F(PlayerPresentationTest, ALandingMarksTheRibbonOnceInTheStepThatEndsTheFlight) {
  engine::Scene& scene = engine.scene();
  auto& mesh = scene.Spawn("Ribbon").AddComponent<engine::DynamicMesh>();
  engine::SceneObject& trailObject = scene.CreateObject("Trail");
  auto& generator = trailObject.AddComponent<Kestrel::Core::FX::TrailGenerator>();
  generator.meshFilter = &mesh;
  auto& trail = trailObject.AddComponent<Kestrel::Core::FX::SlideTrail>();
  trail._trailGenerator = &generator;
  scene.Attach(trailObject);
  player->slideTrail = &trail;

  int landings = 0;
  int marksAtLanding = -1;
  player->onJumpFinished.Subscribe(this, [&] { ++landings; });
  body->SetVelocity({0.0f, -5.0f, 2.0f});
  Step(3);
  EXPECT_TRUE(generator.isJumping);
  EXPECT_EQ(generator.afterJumpTicks, 0);

  body->SetVelocity({0.0f, -5.0f, 0.0f});
  engine.time().SetTimeScale(1.0f);
  player->onJumpFinished.Subscribe(this, [&] { marksAtLanding = generator.afterJumpTicks; });
  Step();
  EXPECT_EQ(landings, 1);
  EXPECT_FALSE(generator.isJumping);
  EXPECT_EQ(marksAtLanding, 0);  // raised first, then the ribbon is marked in the same step
  // The mark is set by the landing step itself; later ground steps do not set it again.
  generator.afterJumpTicks = 0;
  Step(5);
  EXPECT_EQ(generator.afterJumpTicks, 0);
}

}  // namespace
