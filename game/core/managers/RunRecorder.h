#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/System.h"
#include "engine/platform/FrameRecording.h"
#include "game/core/data/BestRun.h"

namespace engine {
class Engine;
}

namespace Kestrel::Core::Managers {

// Records every scene as it is played: the frames from its load on (through the engine's
// recorders, with how the run stood just before the load), and during a race the rider's
// path, one sample per physics step. At a finish that beats the level's best, the game
// controller keeps both in the store as the level's best run; the ghost rides its path.
// Added by the game module, so it sees every scene load; costs no allocation per frame
// until a recording outgrows what it reserved.
class RunRecorder : public engine::System, public engine::FrameSink {
 public:
  explicit RunRecorder(engine::Engine& engine);
  ~RunRecorder() override;

  void OnSceneUnloading(engine::Scene& scene) override;
  void OnSceneLoaded(engine::Scene& scene) override;

  // The race: the path starts empty at the first touch and gains a sample per step.
  void BeginRace(float physicsStep);
  void AddPathSample(const Data::RiderPathSample& sample);
  void EndRace() { racing_ = false; }
  const std::vector<Data::RiderPathSample>& path() const { return path_; }

  // The recording of the scene so far; empty before the first scene load.
  std::string recording() const;

  // Keeps the race just ridden as level `levelIndex`'s best run and flushes the store, once
  // the frame being played is recorded: a finish during a physics step is then in it.
  void SaveBestRun(int32_t levelIndex, int32_t raceTime);
  // The level's stored best run, when there is one and it was ridden on this content.
  std::optional<Data::BestRun> LoadBestRun(int32_t levelIndex) const;

  void Write(const engine::FrameInput& frame) override;

  // Samples reserved for the path: three minutes at 50 steps a second.
  static constexpr size_t kReservedSamples = 9000;

 private:
  engine::Engine& engine_;
  engine::RunStart pendingStart_;  // the run as it stood before the scene now loading
  bool hasPendingStart_ = false;
  std::unique_ptr<engine::FrameWriter> writer_;
  std::vector<Data::RiderPathSample> path_;
  float physicsStep_ = 0.02f;
  bool racing_ = false;
  struct PendingSave {
    int32_t levelIndex = 0;
    int32_t raceTime = 0;
  };
  std::optional<PendingSave> pendingSave_;
};

}  // namespace Kestrel::Core::Managers
