#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/System.h"
#include "engine/platform/FrameRecording.h"

namespace engine {
class Engine;
class Store;
}  // namespace engine

namespace Kestrel::Core::Managers {

// Plays a level's best run back through the real game, with the camera the player had:
// the recorded scene is loaded again as it began, on a store of its own seeded with what
// the store held then, and its recorded frames take the place of the live ones. The
// player's progress and the analytics see nothing of it. When the recording is over, or
// the player taps (or presses a key or button), the scene that asked for it loads again,
// live, on the player's own store.
// Added by the game module before the run recorder, so a watched scene is recorded with
// the store it is played on.
class RunWatcher : public engine::System {
 public:
  explicit RunWatcher(engine::Engine& engine);
  ~RunWatcher() override;

  // Starts playing level `levelIndex`'s best run at the end of this frame. False, with one
  // line in the log saying why, when there is none or it would not play the same here.
  bool WatchBestRun(int32_t levelIndex);
  bool isWatching() const { return watching_ || pending_; }

  void OnSceneUnloading(engine::Scene& scene) override;
  void AdvanceTimers(float scaledStep, float unscaledStep) override;

 private:
  void SetMuted(bool muted);

  engine::Engine& engine_;
  std::optional<engine::RecordedFrames> frames_;
  std::unique_ptr<engine::Store> scratch_;  // the watched run's store; kept until the next
  engine::Store* playerStore_ = nullptr;
  std::string returnScene_;  // loaded live again once the recording is over
  bool pending_ = false;     // the recorded scene loads at the end of this frame
  bool watching_ = false;
  bool ending_ = false;
};

}  // namespace Kestrel::Core::Managers
