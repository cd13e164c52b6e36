#include "engine/render/ParticleEmitter.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void ParticleEmitter::OnCreate() {
  random_.Seed(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
  particles_.reserve(static_cast<size_t>(std::max(maxParticles, 0)));
}

void ParticleEmitter::OnEnable() {
  hasLastPosition_ = false;
  system_ = &engine().RequireSystem<RenderSystem>();
  system_->Register(*this);
}

void ParticleEmitter::OnDisable() {
  if (system_) system_->Unregister(*this);
  Clear();
}

void ParticleEmitter::OnFrame() {
  // Particles only ever show in a picture, and their generator is their own.
  if (!engine().drawsFrames()) return;
  Simulate(engine().time().deltaTime());
}

void ParticleEmitter::Clear() {
  particles_.clear();
  pending_ = 0.0f;
}

void ParticleEmitter::Emit(int32_t count) {
  if (!engine().drawsFrames()) return;
  glm::vec3 here, scale;
  glm::quat rotation;
  transform().GetDrawnWorld(here, rotation, scale);
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  for (int32_t i = 0; i < count; ++i) Spawn(here, forward, 0.0f);
}

void ParticleEmitter::Spawn(const glm::vec3& at, const glm::vec3& cone, float age) {
  if (lifetime <= 0.0f || age >= lifetime) return;
  if (particles_.size() >= static_cast<size_t>(std::max(maxParticles, 0))) return;

  // A direction in the cone around forward, uniform over the cone's cap.
  const glm::vec3 forward = glm::normalize(cone);
  const glm::vec3 helper =
      std::abs(forward.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 side = glm::normalize(glm::cross(forward, helper));
  const glm::vec3 other = glm::cross(forward, side);
  const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
  const float cosTheta = 1.0f - random_.Value() * (1.0f - cosSpread);
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = 2.0f * glm::pi<float>() * random_.Value();
  const glm::vec3 direction =
      cosTheta * forward + sinTheta * (std::cos(phi) * side + std::sin(phi) * other);
  const float speed = startSpeed * (1.0f + speedVariation * (2.0f * random_.Value() - 1.0f));

  Particle p;
  p.velocity = direction * speed;
  // Born `age` seconds ago: it has already flown that long.
  p.position = at + p.velocity * age + 0.5f * gravity * age * age;
  p.velocity += gravity * age;
  p.age = age;
  p.size = startSize;
  particles_.push_back(p);
}

void ParticleEmitter::Simulate(float step) {
  if (step <= 0.0f) return;

  size_t kept = 0;
  for (Particle& p : particles_) {
    p.age += step;
    if (p.age >= lifetime) continue;
    p.velocity += gravity * step;
    p.position += p.velocity * step;
    particles_[kept++] = p;
  }
  particles_.resize(kept);

  // Spread this step's births over the path the emitter moved along, each aged by the part
  // of the step since its birth, so a fast emitter leaves an even stream and not clumps.
  glm::vec3 here, scale;
  glm::quat rotation;
  transform().GetDrawnWorld(here, rotation, scale);
  const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 from = hasLastPosition_ ? lastPosition_ : here;
  lastPosition_ = here;
  hasLastPosition_ = true;

  pending_ += std::max(emissionRate, 0.0f) * step;
  const int count = static_cast<int>(pending_);
  pending_ -= static_cast<float>(count);
  for (int i = 0; i < count; ++i) {
    const float born = (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    Spawn(from + (here - from) * born, forward, (1.0f - born) * step);
  }
}

}  // namespace engine
