/*
 * Runs one crowded physics scene twice in the same process and requires both runs to agree bit for
 * bit. RunCourse builds a fresh engine, fills it with bodies, triggers and a ragdoll, ticks it,
 * and folds poses and then notifications into one hash. The notification list behind Heard()
 * outlives each engine: RunCourse clears it on entry and leaves it filled for the caller, so a
 * caller must copy it before the next run. On x86-64 the hash is also held against a stored value,
 * which catches changes that affect both runs alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>

#include "PhysicsFixture.h"
#include "Ragdoll.h"

using engine::SceneObject;
using physics_testing::ContactLog;
using physics_testing::Heard;
using physics_testing::Ragdoll;

namespace {

// Drives a kinematic body round a circle, one MovePosition per physics step.
class Sweeper : public engine::Component {
  FALLLINE_COMPONENT(Sweeper)

 public:
  void OnPhysicsStep() override {
    // At 0.03 rad a step a lap takes about 209 steps, so 3000 steps make some 14 laps. The angle
    // lives in the component, so each run starts again from zero.
    angle_ += 0.03f;
    object().GetComponent<engine::Rigidbody>()->MovePosition(
        glm::vec3(6.0f * std::cos(angle_), 6.0f * std::sin(angle_), 0.6f));
  }

 private:
  float angle_ = 0.0f;
};

// Chained: the result of one call is the start of the next, so the order of calls matters as much
// as the bytes. Floats go in as raw bits, so even a last-bit difference, or -0 against +0, changes
// the hash.
uint64_t Mix(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;  // FNV-1a
  return hash;
}

// Builds a busy course, runs it and hashes every body's pose after every step, then the
// notifications in the order they came.
uint64_t RunCourse(int steps) {
  Heard().clear();
  engine::Engine engine;
  engine::Scene& scene = engine.scene();

  SceneObject& ground = scene.CreateObject("Ground");
  ground.transform().SetLocalPosition(glm::vec3(-40.0f, -40.0f, 0.0f));
  std::vector<float> heights;
  // 41 samples a side span 80 units, so they lie 2 units apart, and the -40 offset centres the
  // field on the origin.
  for (int r = 0; r < 41; ++r)
    for (int c = 0; c < 41; ++c) heights.push_back(0.4f * std::sin(0.5f * c) * std::cos(0.4f * r));
  ground.AddComponent<engine::HeightFieldCollider>().SetHeights(41, 41, heights, glm::vec2(80.0f));
  scene.Attach(ground);

  // The order here is the order of hashing, and the shadows below rely on the twelve pieces coming
  // first.
  std::vector<engine::Rigidbody*> bodies;
  for (int i = 0; i < 12; ++i) {
    SceneObject& o = scene.CreateObject("Piece" + std::to_string(i));
    o.transform().SetLocalPosition(
        glm::vec3(-8.0f + 1.5f * i, 3.0f * std::sin(1.0f * i), 2.0f + 0.5f * i));
    o.transform().SetLocalEulerAngles(glm::vec3(10.0f * i, 20.0f * i, 0.0f));
    auto& body = o.AddComponent<engine::Rigidbody>();
    if (i % 2 == 0) {
      o.AddComponent<engine::SphereCollider>().SetRadius(0.4f);
    } else {
      o.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(0.6f, 0.8f, 0.5f));
    }
    o.AddComponent<ContactLog>();
    scene.Attach(o);
    // The ends of the row head inwards: piece 0 starts at x = -8 moving at +2, piece 11 at x = 8.5
    // moving at -1.3.
    body.SetVelocity(glm::vec3(2.0f - 0.3f * i, -4.0f + 0.7f * i, 0.0f));
    bodies.push_back(&body);
  }
  Ragdoll ragdoll = Ragdoll::Build(scene, glm::vec3(0.0f, 10.0f, 1.0f));
  scene.Attach(*ragdoll.root);
  for (engine::Rigidbody* body : ragdoll.bodies) {
    body->SetKinematic(false);
    body->SetVelocity(glm::vec3(1.0f, -6.0f, 2.0f));
    bodies.push_back(body);
  }
  SceneObject& sweeper = scene.CreateObject("Sweeper");
  sweeper.AddComponent<engine::Rigidbody>().SetKinematic(true);
  sweeper.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(1.0f, 3.0f, 1.0f));
  sweeper.AddComponent<Sweeper>();
  scene.Attach(sweeper);
  bodies.push_back(sweeper.GetComponent<engine::Rigidbody>());
  // The zones run diagonally from (-10, 2) to (10, -8), each with a 3D and a 2D trigger on one
  // object.
  for (int i = 0; i < 6; ++i) {
    SceneObject& zone = scene.CreateObject("Zone" + std::to_string(i));
    zone.transform().SetLocalPosition(glm::vec3(-10.0f + 4.0f * i, 2.0f - 2.0f * i, 1.0f));
    auto& box = zone.AddComponent<engine::BoxCollider>();
    box.SetSize(glm::vec3(3.0f, 3.0f, 2.0f));
    box.SetTrigger(true);
    auto& area = zone.AddComponent<engine::CircleCollider2D>();
    area.SetRadius(2.0f);
    area.SetTrigger(true);
    zone.AddComponent<ContactLog>();
    scene.Attach(zone);
  }
  // Indices 0 to 3 are pieces, so each 2D body is the child of a moving 3D one.
  for (int i = 0; i < 4; ++i) {
    SceneObject& shadow =
        scene.CreateObject("Shadow" + std::to_string(i), &bodies[static_cast<size_t>(i)]->object());
    shadow.AddComponent<engine::Rigidbody2D>();
    shadow.AddComponent<engine::CircleCollider2D>().SetRadius(0.4f);
    shadow.AddComponent<ContactLog>();
    scene.Attach(shadow);
  }

  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < steps; ++i) {
    engine.Tick(0.02f);
    // Hashing after every tick also catches runs that part and later meet again.
    for (engine::Rigidbody* body : bodies) {
      const glm::vec3 p = body->transform().position();
      const glm::quat q = body->transform().rotation();
      hash = Mix(hash, &p, sizeof(p));
      hash = Mix(hash, &q, sizeof(q));
    }
  }
  for (const std::string& line : Heard()) hash = Mix(hash, line.data(), line.size());
  // Without this, a course in which nothing touches could still match itself and pass.
  EXPECT_GT(Heard().size(), 20u) << "the course should be busy";
  // Anything the engine logged during the run fails the test, with the logged text as the message.
  for (const auto& line : engine.log().Lines()) ADD_FAILURE() << line.text;
  return hash;
}

TEST(DeterminismTest, TwoRunsOfThreeThousandStepsGiveTheSameHash) {
  const uint64_t first = RunCourse(3000);
  // A copy, since the second run clears the shared list.
  const std::vector<std::string> firstHeard = Heard();
  const uint64_t second = RunCourse(3000);
  EXPECT_EQ(first, second);
  // Compared as text too, so a mismatch shows which notifications differ, which the hash can't.
  EXPECT_EQ(firstHeard, Heard());
  std::cout << "pose and notification hash: " << std::hex << first << std::dec << "\n";
#if defined(__x86_64__)
  // The same bits at -O0, -O2 and -O3, with and without sanitizers. A deliberate change to
  // the physics (or to how transforms compose) changes it: check the new value is the same
  // in a Debug and a Release build, then put it here.
  EXPECT_EQ(first, 0xeb9ad5b7c3e08ff7ull) << "the course no longer runs as it did";
#endif
  Heard().clear();
}

}  // namespace
