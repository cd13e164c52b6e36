/*
 * Checks how a particle emitter counts, seeds, moves and caps its particles, without drawing
 * anything. Emitters are stepped either directly with Simulate, which makes the elapsed time
 * exact, or through Engine::Tick where the engine's time scale or the scene's own update is part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ParticleEmitter.h"

namespace {

class ParticleTest : public testing::Test {
 protected:
  // Gravity is switched off so that a particle's path depends on its start velocity alone; a test
  // that wants a pull sets it again.
  engine::ParticleEmitter& AddEmitter(glm::vec3 euler = {0, 0, 0}, int32_t seed = 1) {
    auto& object = engine.scene().CreateObject("Spray");
    object.transform().SetLocalEulerAngles(euler);
    auto& emitter = object.AddComponent<engine::ParticleEmitter>();
    emitter.seed = seed;
    emitter.gravity = glm::vec3(0.0f);
    engine.scene().Attach(object);
    return emitter;
  }

  engine::Engine engine;
};

TEST_F(ParticleTest, EmitsAtItsRateAndParticlesDieAtTheirLifetime) {
  auto& emitter = AddEmitter();
  emitter.emissionRate = 10.0f;
  emitter.lifetime = 0.5f;
  // Four steps of 0.1 s at 10 per second make 4 births, and none has reached 0.5 s yet.
  for (int i = 0; i < 4; ++i) emitter.Simulate(0.1f);
  EXPECT_EQ(emitter.particles().size(), 4u);
  for (int i = 0; i < 20; ++i) emitter.Simulate(0.1f);
  // Steady state: births per second times lifetime.
  EXPECT_EQ(emitter.particles().size(), 5u);
  for (const auto& p : emitter.particles()) EXPECT_LT(p.age, 0.5f);

  // A negative rate is clamped to zero. Five more steps of 0.1 s then outlast the 0.5 s lifetime,
  // so the emitter runs dry.
  emitter.SetEmissionRate(-3.0f);
  EXPECT_EQ(emitter.emissionRate, 0.0f);
  for (int i = 0; i < 5; ++i) emitter.Simulate(0.1f);
  EXPECT_TRUE(emitter.particles().empty());
}

TEST_F(ParticleTest, RunsOnScaledTime) {
  auto& emitter = AddEmitter();
  emitter.emissionRate = 60.0f;
  emitter.lifetime = 10.0f;
  engine.time().SetTimeScale(0.0f);
  for (int i = 0; i < 30; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_TRUE(emitter.particles().empty());

  engine.time().SetTimeScale(0.5f);
  for (int i = 0; i < 60; ++i) engine.Tick(1.0f / 60.0f);
  // Half a second of game time at 60 per second.
  EXPECT_NEAR(static_cast<double>(emitter.particles().size()), 30.0, 1.0);
}

TEST_F(ParticleTest, SameSeedSameParticlesAndTheyFlyAlongForward) {
  auto& a = AddEmitter({0, 90, 0}, 7);  // forward is +X
  auto& b = AddEmitter({0, 90, 0}, 7);
  auto& other = AddEmitter({0, 90, 0}, 8);
  for (auto* e : {&a, &b, &other}) {
    e->spread = 10.0f;
    e->startSpeed = 4.0f;
    e->emissionRate = 50.0f;
    e->lifetime = 5.0f;
  }
  // A third of a second at 50 per second gives about 16 particles, and the 5 s lifetime keeps them
  // all.
  for (int i = 0; i < 20; ++i) engine.Tick(1.0f / 60.0f);
  ASSERT_EQ(a.particles().size(), b.particles().size());
  ASSERT_FALSE(a.particles().empty());
  bool differs = false;
  for (size_t i = 0; i < a.particles().size(); ++i) {
    EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
    EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);
    differs |= a.particles()[i].velocity != other.particles()[i].velocity;
    const glm::vec3 v = a.particles()[i].velocity;
    // The slowest particle flies at 3 and 10 degrees off axis, so its x is about 2.95, above the
    // bound of 2.7. Sideways the fastest reaches 5 * sin(10) = 0.87, below 1.
    EXPECT_GT(v.x, 0.9f * 4.0f * 0.75f);  // within 10 degrees of +X, at 4 +- 25 %
    EXPECT_LT(std::abs(v.z), 0.2f * 5.0f);
  }
  EXPECT_TRUE(differs);
}

TEST_F(ParticleTest, GravityPullsAndAMovingEmitterLeavesAnEvenStream) {
  auto& emitter = AddEmitter();
  emitter.startSpeed = 0.0f;
  emitter.speedVariation = 0.0f;
  emitter.lifetime = 5.0f;
  emitter.gravity = {0.0f, -10.0f, 0.0f};
  emitter.emissionRate = 0.0f;
  emitter.Emit(1);
  emitter.Simulate(0.5f);
  ASSERT_EQ(emitter.particles().size(), 1u);
  // The exact fall is 1.25 and adding the new velocity for the whole step gives 2.5; the bound
  // accepts both ways of integrating.
  EXPECT_LT(emitter.particles()[0].position.y, -1.0f);
  EXPECT_NEAR(emitter.particles()[0].velocity.y, -5.0f, 1e-4f);

  emitter.Clear();
  emitter.gravity = glm::vec3(0.0f);
  emitter.emissionRate = 100.0f;
  emitter.Simulate(0.1f);  // the emitter now knows where it was
  // Drops the particles born at the origin, so that the ten counted below all come from the step
  // in which the emitter moved. With no speed and no gravity they stay where they were born.
  emitter.Clear();
  emitter.transform().SetPosition({10.0f, 0.0f, 0.0f});
  emitter.Simulate(0.1f);
  ASSERT_EQ(emitter.particles().size(), 10u);
  // Births spread along the path from x = 0 to x = 10, not all at the end.
  float lowest = 10.0f, highest = 0.0f;
  for (const auto& p : emitter.particles()) {
    lowest = std::min(lowest, p.position.x);
    highest = std::max(highest, p.position.x);
  }
  EXPECT_LT(lowest, 1.0f);
  EXPECT_GT(highest, 9.0f);
}

TEST_F(ParticleTest, StopsAtMaxParticles) {
  auto& emitter = AddEmitter();
  emitter.maxParticles = 5;
  emitter.lifetime = 10.0f;
  emitter.Emit(20);
  EXPECT_EQ(emitter.particles().size(), 5u);
}

}  // namespace
