/*
 * Passes a scene's gravity and solver iterations to the PhysicsSystem and its step length to the
 * engine's clock.
 */
#include "engine/physics/PhysicsSettings.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

void PhysicsSettings::SetGravity(const glm::vec3& gravity) {
  gravity_ = gravity;
  // While inactive or disabled, the component only keeps the value; Apply hands it over when
  // OnEnable runs.
  if (isActiveAndEnabled()) engine().RequireSystem<PhysicsSystem>().SetGravity(gravity_);
}

void PhysicsSettings::SetPhysicsStep(float seconds) {
  physicsStep_ = seconds;
  if (isActiveAndEnabled()) engine().time().SetPhysicsStep(physicsStep_);
}

void PhysicsSettings::SetSolverIterations(int32_t iterations) {
  solverIterations_ = iterations;
  if (isActiveAndEnabled())
    engine().RequireSystem<PhysicsSystem>().SetSolverIterations(solverIterations_);
}

// Sends all three values without checking that the component is enabled, unlike the setters.
void PhysicsSettings::Apply() {
  PhysicsSystem& physics = engine().RequireSystem<PhysicsSystem>();
  physics.SetGravity(gravity_);
  physics.SetSolverIterations(solverIterations_);
  engine().time().SetPhysicsStep(physicsStep_);
}

}  // namespace engine
