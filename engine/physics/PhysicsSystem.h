#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>

#include "engine/core/System.h"

namespace engine {

class Engine;

namespace physics_detail {
struct Worlds;
}

// The physics of one engine: a 3D world (Bullet) for bodies, colliders and joints, and a 2D
// world (Box2D) for the trigger zones of the course plane. Components find it with
// engine().RequireSystem<PhysicsSystem>().
//
// Each physics step, after the components' OnPhysicsStep: the worlds take up what changed
// (enabled and disabled components, moved objects, MovePosition targets), simulate one
// fixed step, write dynamic bodies' poses back to their objects and compare the touching
// pairs with those of the step before. The notifications that follow are dispatched right
// after (DispatchContacts): leaves first, then begins, each in the order of the colliders'
// creation ids, so the same content and inputs give the same order in every run.
//
// A step's contacts are those of the poses it starts from; shapes count as touching within
// 0.02 world units. A collider disabled (or whose object is deactivated) gives its partners
// a leave at the next dispatch, or in the same one when a handler did it; one that is
// destroyed gives it when it goes, at the end of the frame. Handlers may change bodies,
// disable colliders and destroy objects: the dispatch carries on with what it collected.
class PhysicsSystem : public System {
 public:
  explicit PhysicsSystem(Engine& engine);
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  glm::vec3 gravity() const;  // world units / s^2
  void SetGravity(const glm::vec3& gravity);
  int32_t solverIterations() const;
  void SetSolverIterations(int32_t iterations);
  // Gravity, solver iterations and the engine's physics step back to their defaults.
  void ResetSettings();

  // What the worlds hold now, for tests, tools and benchmarks.
  struct Counts {
    int32_t bodies = 0;
    int32_t colliders = 0;
    int32_t joints = 0;  // built ones
    int32_t bodies2D = 0;
    int32_t colliders2D = 0;
    int32_t touchingPairs = 0;  // 3D trigger overlaps and solid contacts
    int32_t touchingPairs2D = 0;
  };
  Counts counts() const;

  void OnSceneLoaded(Scene& scene) override;
  void OnSceneUnloading(Scene& scene) override;
  void SimulatePhysicsStep(float step) override;
  void DispatchContacts() override;
  // Bodies the last step moved are drawn one step behind, between their poses before and
  // after it, at the frame's Time::physicsStepFraction: drawn motion then advances with the
  // frames' time, not in whole steps.
  void AfterPhysicsSteps() override;

  Engine& engine() const { return engine_; }
  // The module's own machinery; its type is only known inside engine/physics.
  physics_detail::Worlds& worlds() const { return *worlds_; }

 private:
  Engine& engine_;
  std::unique_ptr<physics_detail::Worlds> worlds_;
};

}  // namespace engine
