#include "tools/RideTrace.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/System.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/entities/Level.h"
#include "game/core/entities/Player.h"
#include "game/core/entities/Ridge.h"
#include "game/core/managers/GameManager.h"

namespace fallline::tools {

namespace {
using Kestrel::Core::Entities::Player;
using Kestrel::Core::Managers::GameManager;
constexpr float kRidgeHalfWidth = 6.0f;  // world units across the course, as the template has it
// World units before a ridge's middle line at which a rider is sure to be still on the snow
// (the zone begins 0.75 before it, and the rider's 2D circle reaches 0.5 ahead).
constexpr float kRidgeApproach = 2.0f;
constexpr float kRidingSpeed = 1.0f;  // world units / s: slower is standing, not riding
}  // namespace

// Added after the physics system, so that its step hook sees the world after the step.
class RideTrace::Recorder : public engine::System {
 public:
  Recorder(engine::Engine& engine, const RideTraceOptions& options, RideSummary& summary,
           std::vector<RideStep>& steps)
      : engine_(engine), options_(options), summary_(summary), steps_(steps) {}

  void OnSceneUnloading(engine::Scene& /*scene*/) override { Forget(); }

  void SimulatePhysicsStep(float /*step*/) override {
    Player* rider = Rider();
    if (!rider) return;
    engine::Rigidbody* body = rider->_rigidbody.get();
    if (!body) return;
    RideStep step;
    step.time = engine_.time().physicsTime();
    step.position = rider->transform().position();
    step.velocity = body->velocity();
    step.airborne = rider->isJumping();
    step.racing = Racing(*rider);
    if (options_.keepSteps) steps_.push_back(step);
    if (!step.racing) {
      wasRacing_ = false;
      return;
    }
    ++summary_.racingSteps;
    if (step.airborne) {
      ++summary_.airborneSteps;
      if (summary_.firstJumpTime < 0.0) summary_.firstJumpTime = game_->raceTime();
    } else {
      const float z = step.position.z;
      if (!haveHeight_) {
        summary_.minHeight = summary_.maxHeight = z;
        haveHeight_ = true;
      }
      summary_.minHeight = std::min(summary_.minHeight, z);
      summary_.maxHeight = std::max(summary_.maxHeight, z);
    }
    WatchRidges(step);
    wasRacing_ = true;
    lastPosition_ = step.position;
  }

  // The sprays a frame shows are set after its updates, so each frame looks at the rates
  // the frame before it left, for the state that frame was in.
  void AdvanceTimers(float /*scaledStep*/, float /*unscaledStep*/) override {
    Player* rider = Rider();
    if (!rider) return;
    if (options_.bareSlope) StripLevel();
    if (lastFrameRiding_) {
      ++summary_.racingFrames;
      bool dropped = false;
      for (const auto* side : {&rider->_boardParticlesLeft, &rider->_boardParticlesRight})
        for (const engine::Ref<engine::ParticleEmitter>& spray : *side)
          if (const engine::ParticleEmitter* emitter = spray.get();
              emitter && emitter->emissionRate <= 0.0f)
            dropped = true;
      if (dropped) ++summary_.sprayDropFrames;
    }
    const engine::Rigidbody* body = rider->_rigidbody.get();
    lastFrameRiding_ = Racing(*rider) && !rider->isJumping() && body &&
                       glm::length(glm::vec2(body->velocity())) >= kRidingSpeed;
  }

 private:
  void Forget() {
    game_ = nullptr;
    rider_ = nullptr;
    wasRacing_ = false;
    lastFrameRiding_ = false;
    pendingRidges_.clear();
  }

  Player* Rider() {
    if (!game_) {
      game_ = engine_.scene().FindComponent<GameManager>();
      if (!game_) return nullptr;
    }
    Player* rider = game_->player.get();
    if (rider != rider_) {
      rider_ = rider;
      if (rider) {
        rider->onJump.Subscribe(this, [this](float) {
          if (!inAir_ && Racing(*rider_)) ++summary_.jumps;
          inAir_ = true;
        });
        rider->onJumpFinished.Subscribe(this, [this] {
          inAir_ = false;
          if (Racing(*rider_)) ++summary_.landings;
        });
      }
    }
    return rider;
  }

  bool Racing(const Player& rider) const {
    const GameManager::State state = game_->state();
    return (state == GameManager::State::Normal || state == GameManager::State::Finishing) &&
           !rider.isDead() && !rider.isFinished();
  }

  // Every course object of the level but its slope goes out of the world.
  void StripLevel() {
    const auto* level = engine_.scene().FindComponent<Kestrel::Core::Entities::Level>();
    if (!level) return;
    for (engine::SceneObject* child : level->object().children())
      if (child->activeSelf() && child->name() != "Slope") child->SetActive(false);
  }

  // A crossing on the snow at speed is the rider's y passing a line just before a ridge,
  // within its width; it counts as launched when an airborne step follows within the window.
  void WatchRidges(const RideStep& step) {
    for (size_t i = 0; i < pendingRidges_.size();) {
      Pending& pending = pendingRidges_[i];
      if (step.airborne) {
        ++summary_.ridgeLaunches;
        pendingRidges_.erase(pendingRidges_.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (--pending.stepsLeft <= 0) {
        pendingRidges_.erase(pendingRidges_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    if (!wasRacing_ || step.airborne) return;
    const float speed = glm::length(glm::vec2(step.velocity));
    if (speed < kRidgeSpeed) return;
    for (const auto* ridge : engine_.scene().FindComponents<Kestrel::Core::Entities::Ridge>()) {
      const glm::vec3 at = ridge->transform().position() + glm::vec3(0.0f, kRidgeApproach, 0.0f);
      const bool passed = lastPosition_.y > at.y && step.position.y <= at.y;
      if (passed && std::abs(step.position.x - at.x) < kRidgeHalfWidth) {
        ++summary_.ridgeCrossings;
        pendingRidges_.push_back({kRidgeWindow});
      }
    }
  }

  struct Pending {
    int stepsLeft;
  };

  engine::Engine& engine_;
  const RideTraceOptions& options_;
  RideSummary& summary_;
  std::vector<RideStep>& steps_;
  GameManager* game_ = nullptr;
  Player* rider_ = nullptr;
  bool inAir_ = false;
  bool haveHeight_ = false;
  bool wasRacing_ = false;
  bool lastFrameRiding_ = false;
  glm::vec3 lastPosition_{0.0f};
  std::vector<Pending> pendingRidges_;
};

RideTrace::RideTrace(RideTraceOptions options)
    : options_(options),
      summary_(std::make_unique<RideSummary>()),
      steps_(std::make_unique<std::vector<RideStep>>()) {}

RideTrace::~RideTrace() = default;

engine::Program RideTrace::Instrument(engine::Program program) {
  program.modules.push_back([this](engine::Engine& engine, engine::TypeRegistry& /*types*/) {
    *summary_ = RideSummary();
    steps_->clear();
    engine.RequireSystem<engine::PhysicsSystem>();
    engine.AddSystem<Recorder>(engine, options_, *summary_, *steps_);
  });
  return program;
}

const RideSummary& RideTrace::summary() const {
  return *summary_;
}

const std::vector<RideStep>& RideTrace::steps() const {
  return *steps_;
}

}  // namespace fallline::tools
