#pragma once

#include <cstdint>

#include "engine/platform/FrameInput.h"

namespace engine {

// The clocks of one engine. Deltas are 32-bit floats as the game reads them; the running
// totals are doubles so that long runs do not lose precision.
class Time {
 public:
  static constexpr float kMaxFrameStep = engine::kMaxFrameStep;
  static constexpr float kDefaultPhysicsStep = 0.02f;

  // Scaled frame time; the physics step length while a physics step runs.
  float deltaTime() const { return inPhysicsStep_ ? physicsStep_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float physicsStep() const { return physicsStep_; }
  float timeScale() const { return timeScale_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  double physicsTime() const { return physicsTime_; }
  // Scaled physics time gathered but not stepped yet; below one physics step.
  double accumulator() const { return accumulator_; }
  // The accumulator as a share of a physics step, 0 to 1: how far this frame is drawn from
  // the last physics step but one towards the last one (what physics moves is drawn one step
  // behind, between its poses at the two).
  float physicsStepFraction() const {
    const double fraction = accumulator_ / static_cast<double>(physicsStep_);
    return static_cast<float>(fraction < 0.0 ? 0.0 : fraction > 1.0 ? 1.0 : fraction);
  }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t physicsStepCount() const { return physicsStepCount_; }
  bool inPhysicsStep() const { return inPhysicsStep_; }

  // Negative scales are clamped to 0 (a paused game).
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  // Steps of zero or less are refused; the old length stays.
  void SetPhysicsStep(float seconds) {
    if (seconds > 0.0f) physicsStep_ = seconds;
  }

 private:
  friend class Engine;

  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float physicsStep_ = kDefaultPhysicsStep;
  float timeScale_ = 1.0f;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  double physicsTime_ = 0.0;
  double accumulator_ = 0.0;
  uint64_t frameCount_ = 0;
  uint64_t physicsStepCount_ = 0;
  bool inPhysicsStep_ = false;
};

}  // namespace engine
