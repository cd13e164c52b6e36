/*
 * Collects a scene's frames in memory and, on request, stores them with the rider's path as one
 * blob per level. Unloading a scene captures the starting state, loading the next opens a new
 * writer on it, and the engine then hands Write one frame at a time. SaveBestRun only leaves a
 * request, which Write carries out after adding its own frame.
 */
#include "game/core/managers/RunRecorder.h"

#include "engine/app/RunRecording.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/managers/LevelManager.h"

namespace Kestrel::Core::Managers {

RunRecorder::RunRecorder(engine::Engine& engine) : engine_(engine) {
  path_.reserve(kReservedSamples);
}

RunRecorder::~RunRecorder() {
  if (writer_) engine_.RemoveRecorder(this);
}

void RunRecorder::OnSceneUnloading(engine::Scene& /*scene*/) {
  // Before the next scene's components run: the store and clocks as a replay must find them.
  pendingStart_ = engine::CaptureRunStart(engine_, "");
  hasPendingStart_ = true;
}

void RunRecorder::OnSceneLoaded(engine::Scene& scene) {
  // A non-null writer_ also means this object is registered with the engine; the destructor relies
  // on the same rule.
  if (writer_) engine_.RemoveRecorder(this);
  writer_.reset();
  racing_ = false;
  // A request not yet carried out is dropped here, since the path and frames it refers to go too.
  pendingSave_.reset();
  path_.clear();
  // With no unload before this load, the start is captured now instead.
  if (!hasPendingStart_) pendingStart_ = engine::CaptureRunStart(engine_, "");
  hasPendingStart_ = false;
  pendingStart_.scene = scene.name();
  writer_ = std::make_unique<engine::FrameWriter>(pendingStart_);
  engine_.AddRecorder(this);
}

void RunRecorder::Write(const engine::FrameInput& frame) {
  if (!writer_) return;
  writer_->Write(frame);
  if (!pendingSave_) return;
  const PendingSave save = *pendingSave_;
  // Cleared before the store is checked, so a request is tried once and is lost when there is no
  // store.
  pendingSave_.reset();
  engine::Store* store = engine_.store();
  if (!store) return;
  Data::BestRun run;
  run.raceTime = save.raceTime;
  if (const auto* identity = engine_.GetSystem<engine::RunIdentity>())
    run.content = identity->base.content;
  run.physicsStep = physicsStep_;
  run.recording = writer_->bytes();
  run.path = path_;
  store->SetBlob(LevelManager::Key(Data::BestRun::kKey, save.levelIndex), run.Encode());
  store->Flush();
}

void RunRecorder::BeginRace(float physicsStep) {
  // Clearing keeps the reserved capacity, so a new race reuses the same memory.
  path_.clear();
  physicsStep_ = physicsStep;
  racing_ = true;
}

void RunRecorder::AddPathSample(const Data::RiderPathSample& sample) {
  if (racing_) path_.push_back(sample);
}

std::string RunRecorder::recording() const {
  return writer_ ? writer_->bytes() : std::string();
}

void RunRecorder::SaveBestRun(int32_t levelIndex, int32_t raceTime) {
  // A second request before the next Write replaces the first.
  pendingSave_ = PendingSave{levelIndex, raceTime};
}

std::optional<Data::BestRun> RunRecorder::LoadBestRun(int32_t levelIndex) const {
  const engine::Store* store = engine_.store();
  if (!store) return std::nullopt;
  const std::optional<std::string> bytes =
      store->GetBlob(LevelManager::Key(Data::BestRun::kKey, levelIndex));
  if (!bytes) return std::nullopt;
  std::optional<Data::BestRun> run = Data::BestRun::Decode(*bytes);
  // A course that has changed since would have the ghost ride through its new trees.
  const auto* identity = engine_.GetSystem<engine::RunIdentity>();
  // The content check is skipped when no RunIdentity system exists; a blob that fails to decode
  // comes back as an empty result.
  if (run && identity && run->content != identity->base.content) return std::nullopt;
  return run;
}

}  // namespace Kestrel::Core::Managers
