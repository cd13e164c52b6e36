#pragma once

// A recorder of the rider's motion for measuring how a ride feels: added to a run of the
// program as one more module, it watches the rider of the game scene every physics step
// and every frame, and sums up what a player would notice (hops, landings, sprays, jumps).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"

namespace fallline::tools {

struct RideStep {
  double time = 0.0;      // physics time, seconds
  glm::vec3 position{0};  // the rider's object after the step
  glm::vec3 velocity{0};  // after the step
  bool airborne = false;  // the rider's own measure, taken at the start of the step
  bool racing = false;    // the race clock runs and the rider is alive
};

struct RideSummary {
  int64_t racingSteps = 0;
  int64_t airborneSteps = 0;    // racing steps the rider measured as airborne
  int64_t jumps = 0;            // airborne spells begun (first onJump after the ground)
  int64_t landings = 0;         // onJumpFinished
  int64_t sprayDropFrames = 0;  // riding frames with a spray at rate 0
  int64_t racingFrames = 0;     // riding frames: racing on the snow at 1 world unit / s or more
  float minHeight = 0.0f;       // the rider's lowest and highest z while on the snow and racing
  float maxHeight = 0.0f;
  int64_t ridgeCrossings = 0;   // ridges crossed on the snow at more than kRidgeSpeed
  int64_t ridgeLaunches = 0;    // of those, the ones that launched within kRidgeWindow steps
  double firstJumpTime = -1.0;  // seconds of race time when the first airborne step came
};

// What the recorder is told to do.
struct RideTraceOptions {
  // Takes every object of the level but its "Slope" away as soon as the level is there: an
  // open slope with nothing on it.
  bool bareSlope = false;
  // Keeps every physics step (for traces and tests).
  bool keepSteps = false;
};

class RideTrace {
 public:
  static constexpr float kRidgeSpeed = 8.0f;  // world units / s: a crossing "at speed"
  static constexpr int kRidgeWindow = 10;     // physics steps from the approach to the launch

  explicit RideTrace(RideTraceOptions options = {});
  ~RideTrace();
  RideTrace(const RideTrace&) = delete;
  RideTrace& operator=(const RideTrace&) = delete;

  // The program with the recorder added as its last module. The recorder must outlive the
  // runs of the returned program.
  engine::Program Instrument(engine::Program program);

  const RideSummary& summary() const;
  const std::vector<RideStep>& steps() const;

 private:
  class Recorder;
  RideTraceOptions options_;
  std::unique_ptr<RideSummary> summary_;
  std::unique_ptr<std::vector<RideStep>> steps_;
};

}  // namespace fallline::tools
