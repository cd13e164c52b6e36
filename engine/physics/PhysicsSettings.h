#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

#include "engine/core/Component.h"

namespace engine {

// The physics world's settings for a scene, placed on one object of it. They apply when the
// component is enabled and whenever a setter is called; a scene without one runs on the
// defaults below (each scene load goes back to them first).
//
// Content: "gravity" ([0,0,-9.81]: the course lies in the X-Y plane and the rider leaves it
// along +Z), "physicsStep" (0.02 s; sets the engine's fixed step), "solverIterations" (10).
class PhysicsSettings : public Component {
  FALLLINE_COMPONENT(PhysicsSettings)

 public:
  static constexpr glm::vec3 kDefaultGravity{0.0f, 0.0f, -9.81f};  // world units / s^2
  static constexpr int32_t kDefaultSolverIterations = 10;

  const glm::vec3& gravity() const { return gravity_; }
  float physicsStep() const { return physicsStep_; }
  int32_t solverIterations() const { return solverIterations_; }
  void SetGravity(const glm::vec3& gravity);
  void SetPhysicsStep(float seconds);
  void SetSolverIterations(int32_t iterations);

  // Applies every value to the physics world and the engine's clock.
  void Apply();

  void OnEnable() override { Apply(); }

  static void Describe(TypeBuilder<PhysicsSettings>& t) {
    t.Field("gravity", &PhysicsSettings::gravity_)
        .Field("physicsStep", &PhysicsSettings::physicsStep_)
        .Field("solverIterations", &PhysicsSettings::solverIterations_)
        .Range(1, 1000)
        .Operation("Apply", &PhysicsSettings::Apply);
  }

 private:
  glm::vec3 gravity_ = kDefaultGravity;
  float physicsStep_ = 0.02f;  // seconds
  int32_t solverIterations_ = kDefaultSolverIterations;
};

}  // namespace engine
