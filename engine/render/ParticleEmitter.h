#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"

namespace engine {

class RenderSystem;

// Emits particles from its object's pose as drawn (Transform::SetDrawnPose: the spray of a
// moving body leaves it where it is seen) into a cone around the object's forward and moves
// them in world space on scaled time (a paused game freezes them). Draws using its
// own generator seeded by `seed`, so a run replays exactly. Drawn as camera-facing quads,
// alpha blended; without a material, as soft round flakes.
//   {"type": "ParticleEmitter", "emissionRate": 40, "lifetime": 0.6, "startSpeed": 3,
//    "startSize": 0.25, "startColor": [1, 1, 1, 0.9], "endColor": [1, 1, 1, 0],
//    "gravity": [0, -9.81, 0], "spread": 25}
class ParticleEmitter : public Component {
  FALLLINE_COMPONENT(ParticleEmitter)

 public:
  float emissionRate = 10.0f;    // particles per second
  float lifetime = 1.0f;         // seconds
  float startSpeed = 2.0f;       // world units per second
  float speedVariation = 0.25f;  // each speed is startSpeed times 1 +- this
  float startSize = 0.2f;        // world units
  float sizeOverLife = 1.5f;     // size at the end of life, as a multiple of the start
  glm::vec4 startColor{1.0f};    // sRGB with alpha
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // world units per second squared
  float spread = 20.0f;                   // half angle of the emission cone, degrees
  int32_t maxParticles = 256;             // more are not emitted while this many live
  int32_t seed = 1;
  Material* material = nullptr;  // its texture and colour

  static void Describe(TypeBuilder<ParticleEmitter>& t) {
    t.Field("emissionRate", &ParticleEmitter::emissionRate)
        .Range(0, 100000)
        .Field("lifetime", &ParticleEmitter::lifetime)
        .Range(0, 3600)
        .Field("startSpeed", &ParticleEmitter::startSpeed)
        .Field("speedVariation", &ParticleEmitter::speedVariation)
        .Field("startSize", &ParticleEmitter::startSize)
        .Field("sizeOverLife", &ParticleEmitter::sizeOverLife)
        .Field("startColor", &ParticleEmitter::startColor)
        .Field("endColor", &ParticleEmitter::endColor)
        .Field("gravity", &ParticleEmitter::gravity)
        .Field("spread", &ParticleEmitter::spread)
        .Field("maxParticles", &ParticleEmitter::maxParticles)
        .Range(0, 100000)
        .Field("seed", &ParticleEmitter::seed)
        .Field("material", &ParticleEmitter::material)
        .Operation("SetEmissionRate", &ParticleEmitter::SetEmissionRate)
        .Operation("Emit", &ParticleEmitter::Emit)
        .Operation("Clear", &ParticleEmitter::Clear);
  }

  struct Particle {
    glm::vec3 position{0.0f};  // world units
    glm::vec3 velocity{0.0f};  // world units per second
    float age = 0.0f;          // seconds
    float size = 0.0f;         // world units at birth
  };

  // Negative rates read as 0.
  void SetEmissionRate(float rate) { emissionRate = rate < 0.0f ? 0.0f : rate; }
  // Emits `count` particles at once (as many as fit).
  void Emit(int32_t count);
  void Clear();
  // Ages, moves and emits over `step` seconds; the frame handler calls it with the scaled
  // frame time.
  void Simulate(float step);

  std::span<const Particle> particles() const { return particles_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void Spawn(const glm::vec3& at, const glm::vec3& forward, float age);

  std::vector<Particle> particles_;
  Random random_;
  float pending_ = 0.0f;  // fractional particles owed from earlier steps
  glm::vec3 lastPosition_{0.0f};
  bool hasLastPosition_ = false;
  RenderSystem* system_ = nullptr;
};

}  // namespace engine
