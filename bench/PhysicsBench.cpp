// Physics steps per second of a typical level: one rider body with its detector spheres and
// a 2D board shape, a height-field course, 300 static colliders, 40 trigger zones (plus 20
// 2D ridge zones) and 20 dynamic bodies, at the default 0.02 s step. Heap allocations in
// the measured steps are counted two ways: a replaced global operator new (our code and the
// standard library) and, in builds without sanitizers, a malloc wrapper that also sees the
// allocations Bullet and Box2D make themselves.

#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace {
std::atomic<uint64_t> mallocCalls{0};
}  // namespace

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define FALLLINE_COUNT_MALLOC 1
// glibc lets a program supply malloc and friends; these count and pass on to glibc's own.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t align, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(align, size);
}
void* aligned_alloc(std::size_t align, std::size_t size) noexcept {
  return memalign(align, size);
}
int posix_memalign(void** out, std::size_t align, std::size_t size) noexcept {
  void* p = memalign(align, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) noexcept {
  __libc_free(p);
}
}
#else
#define FALLLINE_COUNT_MALLOC 0
#endif

namespace {

using engine::SceneObject;

constexpr float kStep = 0.02f;        // seconds
constexpr float kLap = 60.0f;         // radius of the course loop, world units
constexpr float kRiderSpeed = 15.0f;  // world units / s

// Steers its body round the course loop the way the rider steers: the planar velocity is
// pulled towards the heading every step, the vertical speed is left to the world.
class LoopSteering : public engine::Component {
  FALLLINE_COMPONENT(LoopSteering)

 public:
  float radius = kLap;
  float speed = kRiderSpeed;

  void OnPhysicsStep() override {
    engine::Rigidbody& body = *object().GetComponent<engine::Rigidbody>();
    const glm::vec3 p = body.position();
    const glm::vec3 v = body.velocity();
    const glm::vec2 out =
        glm::length(glm::vec2(p)) > 0.0f ? glm::normalize(glm::vec2(p)) : glm::vec2(1, 0);
    // Along the loop, with a pull back onto its line.
    const glm::vec2 heading =
        glm::vec2(-out.y, out.x) * speed + out * (radius - glm::length(glm::vec2(p)));
    const glm::vec2 planar = glm::vec2(v) + (heading - glm::vec2(v)) * 0.25f;
    body.SetVelocity(glm::vec3(planar, v.z));
  }
};

// Counts the notifications a zone hears, as the course's zone components would react.
class ZoneCounter : public engine::Component {
  FALLLINE_COMPONENT(ZoneCounter)

 public:
  int events = 0;
  void OnTriggerBegin(engine::Collider&) override { ++events; }
  void OnTriggerEnd(engine::Collider&) override { ++events; }
  void OnTriggerBegin2D(engine::Collider2D&) override { ++events; }
  void OnTriggerEnd2D(engine::Collider2D&) override { ++events; }
  void OnContactBegin(const engine::Collision&) override { ++events; }
};

float Height(float x, float y) {
  return 0.3f * std::sin(0.15f * x) * std::cos(0.11f * y);
}

SceneObject& Spawn(engine::Scene& scene, const std::string& name, const glm::vec3& position) {
  SceneObject& object = scene.CreateObject(name);
  object.transform().SetLocalPosition(position);
  return object;
}

// busy: the 20 pieces are kept moving (the seconds after a breakable bursts or the ragdoll
// flies); else they rest beside the lane and fall asleep, as they do most of a run.
void BuildLevel(engine::Engine& engine, bool busy) {
  engine::Scene& scene = engine.scene();
  // The course: 161 x 161 heights over 320 x 320 units.
  {
    constexpr int kSamples = 161;
    constexpr float kSize = 320.0f;
    std::vector<float> heights;
    for (int r = 0; r < kSamples; ++r)
      for (int c = 0; c < kSamples; ++c)
        heights.push_back(
            Height(-160.0f + kSize * c / (kSamples - 1), -160.0f + kSize * r / (kSamples - 1)));
    SceneObject& ground = Spawn(scene, "Course", glm::vec3(-160.0f, -160.0f, 0.0f));
    ground.AddComponent<engine::HeightFieldCollider>().SetHeights(kSamples, kSamples, heights,
                                                                  glm::vec2(kSize));
    scene.Attach(ground);
  }
  // 299 more static colliders: trees, rocks and posts on a grid, some beside the loop.
  int made = 1;
  for (int i = 0; made < 300; ++i) {
    const float x = -150.0f + 10.0f * static_cast<float>(i % 31);
    const float y = -150.0f + 10.0f * static_cast<float>(i / 31);
    const float fromLine = std::abs(std::sqrt(x * x + y * y) - kLap);
    if (fromLine < 4.0f) continue;  // keep the rider's lane clear
    SceneObject& o =
        Spawn(scene, "Obstacle" + std::to_string(made), glm::vec3(x, y, Height(x, y) + 1.0f));
    switch (made % 3) {
      case 0:
        o.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(1.5f, 1.5f, 2.0f));
        break;
      case 1:
        o.AddComponent<engine::SphereCollider>().SetRadius(1.0f);
        break;
      default: {
        auto& trunk = o.AddComponent<engine::CapsuleCollider>();
        trunk.SetDirection(engine::CapsuleDirection::Z);
        trunk.SetRadius(0.4f);
        trunk.SetHeight(4.0f);
      }
    }
    scene.Attach(o);
    ++made;
  }
  // 40 trigger zones, half of them across the loop (finish lines, breakables, pickups).
  for (int i = 0; i < 40; ++i) {
    const float turn = 6.2831853f * static_cast<float>(i) / 40.0f;
    const float r = i % 2 == 0 ? kLap : kLap + 25.0f;
    SceneObject& zone = Spawn(scene, "Zone" + std::to_string(i),
                              glm::vec3(r * std::cos(turn), r * std::sin(turn), 1.0f));
    auto& box = zone.AddComponent<engine::BoxCollider>();
    box.SetSize(glm::vec3(4.0f, 4.0f, 3.0f));
    box.SetTrigger(true);
    zone.AddComponent<ZoneCounter>();
    scene.Attach(zone);
  }
  // 20 ridge zones in the course plane across the loop.
  for (int i = 0; i < 20; ++i) {
    const float turn = 6.2831853f * (static_cast<float>(i) + 0.5f) / 20.0f;
    SceneObject& ridge = Spawn(scene, "Ridge" + std::to_string(i),
                               glm::vec3(kLap * std::cos(turn), kLap * std::sin(turn), 0.0f));
    ridge.transform().SetEulerAngles(glm::vec3(0.0f, 0.0f, glm::degrees(turn)));
    auto& area = ridge.AddComponent<engine::BoxCollider2D>();
    area.SetSize(glm::vec2(8.0f, 2.0f));
    area.SetTrigger(true);
    ridge.AddComponent<ZoneCounter>();
    scene.Attach(ridge);
  }
  // The rider: a capsule body with two detector spheres and a 2D board shape.
  {
    SceneObject& rider = Spawn(scene, "Rider", glm::vec3(kLap, 0.0f, Height(kLap, 0.0f) + 1.0f));
    auto& body = rider.AddComponent<engine::Rigidbody>();
    body.SetFreezeRotation(true, true, true);
    auto& capsule = rider.AddComponent<engine::CapsuleCollider>();
    capsule.SetDirection(engine::CapsuleDirection::Z);
    capsule.SetRadius(0.4f);
    capsule.SetHeight(1.8f);
    rider.AddComponent<LoopSteering>();
    for (float radius : {3.0f, 8.0f}) {
      SceneObject& detector = scene.CreateObject(radius < 5.0f ? "Inner" : "Outer", &rider);
      auto& sphere = detector.AddComponent<engine::SphereCollider>();
      sphere.SetRadius(radius);
      sphere.SetTrigger(true);
    }
    SceneObject& board = scene.CreateObject("Board", &rider);
    board.AddComponent<engine::Rigidbody2D>();
    board.AddComponent<engine::CircleCollider2D>().SetRadius(0.5f);
    scene.Attach(rider);
  }
  // 20 dynamic bodies (pieces of breakables), beside the rider's lane.
  for (int i = 0; i < 20; ++i) {
    const float turn = 6.2831853f * static_cast<float>(i) / 20.0f;
    const float r = kLap + (i % 2 == 0 ? -2.5f : 2.5f);
    SceneObject& piece = Spawn(scene, "Piece" + std::to_string(i),
                               glm::vec3(r * std::cos(turn), r * std::sin(turn), 1.5f));
    piece.AddComponent<engine::Rigidbody>().SetMass(0.5f);
    // Shards: boxes, which come to rest on the slopes (balls would roll off the course).
    piece.AddComponent<engine::BoxCollider>().SetSize(
        glm::vec3(0.8f, 0.6f + 0.02f * static_cast<float>(i), 0.5f));
    if (busy) {
      auto& steering = piece.AddComponent<LoopSteering>();
      steering.radius = r;
      steering.speed = 8.0f + 0.3f * static_cast<float>(i);
    }
    scene.Attach(piece);
  }
}

void RunLevel(benchmark::State& state, bool busy) {
  engine::Engine engine;
  engine.SetRendering(false);
  BuildLevel(engine, busy);
  // Into the steady state: every pair the loop meets has been met once.
  for (int i = 0; i < 1500; ++i) engine.Tick(kStep);

  const uint64_t stepsBefore = engine.time().physicsStepCount();
  const uint64_t newsBefore = bench::HeapAllocations();
  const uint64_t mallocsBefore = mallocCalls.load();
  for (auto _ : state) engine.Tick(kStep);
  // Read before the counters below allocate.
  const double news = static_cast<double>(bench::HeapAllocations() - newsBefore);
  const double mallocs = static_cast<double>(mallocCalls.load() - mallocsBefore);
  const double steps = static_cast<double>(engine.time().physicsStepCount() - stepsBefore);
  const auto counts = engine.GetSystem<engine::PhysicsSystem>()->counts();

  state.counters["steps/s"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
  state.counters["news/step"] = news / steps;
  state.counters["mallocs/step"] = FALLLINE_COUNT_MALLOC ? mallocs / steps : -1.0;
  state.counters["bodies"] = counts.bodies;
  state.counters["colliders"] = counts.colliders;
  state.counters["pairs"] = counts.touchingPairs;
  int awake = 0;
  for (engine::Rigidbody* body : engine.scene().FindComponents<engine::Rigidbody>())
    if (!body->IsSleeping()) ++awake;
  state.counters["awake"] = awake;
}

void BM_TypicalLevelStep(benchmark::State& state) {
  RunLevel(state, false);
}
void BM_BusyLevelStep(benchmark::State& state) {
  RunLevel(state, true);
}
// Building the level and its first step: shapes, inner-edge tables of the course surface.
void BM_BuildLevel(benchmark::State& state) {
  for (auto _ : state) {
    engine::Engine engine;
    engine.SetRendering(false);
    BuildLevel(engine, false);
    engine.Tick(kStep);
  }
}

BENCHMARK(BM_TypicalLevelStep)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_BusyLevelStep)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_BuildLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
