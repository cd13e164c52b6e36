/*
 * Swaps the engine's store, clock and frame source for those of a recorded run, then puts the
 * player's store and live input back. WatchBestRun does all the checks that can refuse, then only
 * marks the run pending and requests a scene load. The swap itself happens as the old scene
 * unloads, and the next unload after that ends the watch, whatever caused it.
 */
#include "game/core/managers/RunWatcher.h"

#include "engine/app/RunRecording.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/managers/RunRecorder.h"
#include "game/sdk/ServiceHub.h"

namespace Kestrel::Core::Managers {

RunWatcher::RunWatcher(engine::Engine& engine) : engine_(engine) {}

RunWatcher::~RunWatcher() {
  // The engine must not be left with pointers to frames_ and scratch_, which are destroyed with
  // this object.
  if (watching_ || pending_) {
    engine_.SetFrameSource(nullptr);
    engine_.SetStore(playerStore_);
  }
}

bool RunWatcher::WatchBestRun(int32_t levelIndex) {
  // While a run is pending or playing, the engine uses or is about to use frames_ and scratch_, so
  // neither may be replaced.
  if (isWatching()) return false;
  const RunRecorder* recorder = engine_.GetSystem<RunRecorder>();
  const std::optional<Data::BestRun> run =
      recorder ? recorder->LoadBestRun(levelIndex) : std::nullopt;
  if (!run || run->recording.empty()) {
    // Levels are counted from 0 in code and from 1 in the log: index 4 is reported as level 5.
    engine_.log().Warning("Watch: level {} has no best run to play", levelIndex + 1);
    return false;
  }
  try {
    frames_ = engine::RecordedFrames::Parse(run->recording, "the best run");
  } catch (const engine::RecordingError& error) {
    engine_.log().Warning("Watch: level {}'s best run cannot be read ({})", levelIndex + 1,
                          error.what());
    return false;
  }
  const std::string mismatch = engine::ReplayMismatch(frames_->start(), engine_);
  if (!mismatch.empty()) {
    engine_.log().Warning("Watch: level {}'s best run was {}; it would not play the same",
                          levelIndex + 1, mismatch);
    frames_.reset();
    return false;
  }
  // Remembered while the player's store is still in place, so the end of the watch can restore it.
  playerStore_ = engine_.store();
  scratch_ = engine::Store::OpenInMemory(engine_.log());
  for (const auto& [key, value] : frames_->start().store) scratch_->SetInt(key, value);
  returnScene_ = engine_.scene().name();
  pending_ = true;
  engine_.LoadScene(frames_->start().scene);
  return true;
}

void RunWatcher::OnSceneUnloading(engine::Scene& /*scene*/) {
  if (pending_) {
    // The run begins as its recording did: its store, its clocks, its frames.
    pending_ = false;
    watching_ = true;
    ending_ = false;
    const engine::RunStart& start = frames_->start();
    engine_.SetStore(scratch_.get());
    engine_.RestoreClock(start.unscaledTime, start.scaledTime, start.accumulator,
                         start.timeScale);
    engine_.SetFrameSource(&*frames_);
    SetMuted(true);
  } else if (watching_) {
    watching_ = false;
    engine_.SetFrameSource(nullptr);
    engine_.SetStore(playerStore_);
    SetMuted(false);
  }
}

void RunWatcher::AdvanceTimers(float /*scaledStep*/, float /*unscaledStep*/) {
  // Over when the recording is, or as soon as the player presses anything.
  if (!watching_ || ending_ || !(frames_->atEnd() || engine_.pressedDuringSource())) return;
  // Keeps later timer steps from requesting the return scene again before the unload clears
  // watching_.
  ending_ = true;
  engine_.LoadScene(returnScene_);
}

void RunWatcher::SetMuted(bool muted) {
  if (auto* hub = engine_.GetSystem<Tarnwick::SDK::ServiceHub>()) hub->SetMuted(muted);
}

}  // namespace Kestrel::Core::Managers
