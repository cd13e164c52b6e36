#include "engine/physics/PhysicsSystem.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/detail/Worlds.h"

namespace engine {

PhysicsSystem::PhysicsSystem(Engine& engine)
    : engine_(engine), worlds_(std::make_unique<physics_detail::Worlds>(engine)) {}

PhysicsSystem::~PhysicsSystem() = default;

glm::vec3 PhysicsSystem::gravity() const {
  return worlds_->world3.gravity();
}
void PhysicsSystem::SetGravity(const glm::vec3& gravity) {
  worlds_->world3.SetGravity(gravity);
}
int32_t PhysicsSystem::solverIterations() const {
  return worlds_->world3.solverIterations();
}
void PhysicsSystem::SetSolverIterations(int32_t iterations) {
  worlds_->world3.SetSolverIterations(iterations);
}

void PhysicsSystem::ResetSettings() {
  SetGravity(PhysicsSettings::kDefaultGravity);
  SetSolverIterations(PhysicsSettings::kDefaultSolverIterations);
  engine_.time().SetPhysicsStep(Time::kDefaultPhysicsStep);
}

PhysicsSystem::Counts PhysicsSystem::counts() const {
  Counts counts;
  counts.bodies = worlds_->world3.bodyCount();
  counts.colliders = worlds_->world3.colliderCount();
  counts.joints = worlds_->world3.jointCount();
  counts.bodies2D = worlds_->world2.bodyCount();
  counts.colliders2D = worlds_->world2.colliderCount();
  counts.touchingPairs = worlds_->world3.touchingCount();
  counts.touchingPairs2D = worlds_->world2.touchingCount();
  return counts;
}

void PhysicsSystem::OnSceneUnloading(Scene& /*scene*/) {
  // The next scene starts from the defaults; its own settings apply as it is built.
  ResetSettings();
}

void PhysicsSystem::OnSceneLoaded(Scene& /*scene*/) {
  // Leaves of the old scene's colliders have nobody left to hear them.
  worlds_->ledger.Clear();
}

void PhysicsSystem::SimulatePhysicsStep(float step) {
  worlds_->world3.Step(step);
  // After the 3D step: 2D colliders under a moving body follow its new pose.
  worlds_->world2.Step(step);
}

void PhysicsSystem::AfterPhysicsSteps() {
  // A run that draws no frame draws everything where it is.
  if (!engine_.drawsFrames()) return;
  worlds_->world3.PlaceDrawn(engine_.time().physicsStepFraction());
}

void PhysicsSystem::DispatchContacts() {
  worlds_->ledger.Dispatch();
}

}  // namespace engine
