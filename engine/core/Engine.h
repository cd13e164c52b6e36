#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/System.h"
#include "engine/platform/DeviceControls.h"
#include "engine/platform/FrameInput.h"
#include "engine/platform/InputDevice.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/time/Time.h"

namespace engine {

class FrameReader;
class FrameSink;
class Store;

// Builds the scenes an engine can load, by name; the content library is the usual one.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // Scene names in build order: the build index is the position in this list.
  virtual std::vector<std::string> SceneNames() const = 0;
  // Creates the scene's objects, detached, in content order, and returns their roots.
  virtual std::vector<SceneObject*> BuildScene(std::string_view name, Scene& scene) = 0;
  // Scene-wide settings (the physics step length and the like) are applied here.
  virtual void ApplySceneSettings(std::string_view /*name*/, Engine& /*engine*/) {}
};

// One game engine: the clocks, the log, the random generator, the running scene, the
// routines, the systems and the tick that drives them.
class Engine {
 public:
  explicit Engine(uint64_t seed = Random::kDefaultSeed);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& log() { return log_; }
  Random& random() { return random_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  RoutineScheduler& routines() { return routines_; }

  // The persistent store; null when the run keeps none.
  Store* store() const { return store_; }
  void SetStore(Store* store) { store_ = store; }

  void SetSceneSource(SceneSource* source) { sceneSource_ = source; }
  SceneSource* sceneSource() const { return sceneSource_; }

  // The running scene; an empty scene named "" before the first load.
  Scene& scene() { return *scene_; }

  // Asks for a scene by name or build index; it loads at the end of the frame. Returns
  // false (and logs) for a scene the source does not have.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Loads at once (program start-up and tests), replacing the running scene.
  void LoadSceneNow(std::string_view name);
  const std::vector<std::string>& scenesLoaded() const { return scenesLoaded_; }

  // Systems are owned by the engine and called in the order added. A system may be added at
  // any time, also from inside a pass over the systems (input delivery, contact dispatch, a
  // render hook): it joins after that pass and takes part from the next one on. Delivering
  // one input event is one pass: a system added while an event is delivered gets the
  // frame's next event.
  template <typename T, typename... Args>
  T& AddSystem(Args&&... args) {
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    systems_.push_back({std::type_index(typeid(T)), std::move(system)});
    return ref;
  }
  template <typename T>
  T* GetSystem() const {
    for (const auto& [type, system] : systems_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(system.get());
    return nullptr;
  }

  // The system of that type, added (constructed with this engine) when it is missing.
  template <typename T>
  T& RequireSystem() {
    if (T* existing = GetSystem<T>()) return *existing;
    return AddSystem<T>(*this);
  }

  // A device asked for its events every frame, after the frame's own (the built-in player).
  // It must outlive the engine's ticks.
  void AddInputDevice(InputDevice& device) { inputDevices_.push_back(&device); }
  // Keys and gamepads as touches (DeviceControls.h): every key or gamepad event is offered
  // to the systems as a key; one that none takes steers or taps through the touch path.
  // Its tuning (the steering rate) may be changed at any time.
  DeviceControls& deviceControls() { return deviceControls_; }

  // Queues an event for the next frame's input delivery, after the frame's and the
  // devices' events.
  void QueueInput(InputEvent event) { queuedInput_.push_back(std::move(event)); }

  // Every frame from now on is also written to `sink` as it was delivered: its events
  // are the frame's own, the devices' and the queued ones, so a recording replays without
  // the devices. Sinks are written in the order added; each must outlive its use or be
  // removed first, and none is added or removed from inside a sink's Write.
  void AddRecorder(FrameSink* sink);
  void RemoveRecorder(FrameSink* sink);

  // Frames from now on are played from `source` in place of the ones the platform makes
  // (only a quit request still comes through), until it is set to null: the program's
  // frame loop asks for it before each frame. The source must outlive its use.
  void SetFrameSource(FrameReader* source) {
    frameSource_ = source;
    pressedDuringSource_ = false;
  }
  FrameReader* frameSource() const { return frameSource_; }
  // The frame loop notes a press of the player's own (a pointer, key or gamepad button
  // going down) that a source's frame took the place of, so that the game can stop
  // playing the source on it. Cleared when the source is set.
  void NotePressDuringSource() { pressedDuringSource_ = true; }
  bool pressedDuringSource() const { return pressedDuringSource_; }

  // Sets the clocks to where a recording began (its unscaled and scaled time, the physics
  // time not stepped yet and the time scale), so that a replay steps as the run did.
  void RestoreClock(double unscaledTime, double scaledTime, double accumulator, float timeScale);

  // The screen in pixels: the drawable the frames report, or the 720 x 1280 portrait
  // reference when headless.
  glm::ivec2 screenSize() const { return screenSize_; }
  void SetScreenSize(glm::ivec2 size) { screenSize_ = size; }
  // False after a frame that reported losing the focus (the window lost it or was
  // minimised), until one reports gaining it; headless runs keep it. SetFocus sets it
  // directly, for tests and drivers without focus changes.
  bool hasFocus() const { return hasFocus_; }
  void SetFocus(bool focus) { hasFocus_ = focus; }

  // Whether the frame's render hook runs (headless runs turn it off).
  void SetRendering(bool rendering) { rendering_ = rendering; }
  // Whether any frame of this run may still be drawn: false for a headless run without a
  // screenshot, where work whose only outcome is a picture (particles) can be left out.
  bool drawsFrames() const { return drawsFrames_; }
  void SetDrawsFrames(bool draws) { drawsFrames_ = draws; }

  // Runs one frame from what it was given: its real step (capped at kMaxFrameStep), its
  // input events, the drawable size and focus changes.
  void Tick(const FrameInput& frame);
  // A frame of `realStep` seconds with nothing else in it (tests and tools).
  void Tick(float realStep);

 private:
  // Calls `hook` on each system there was when the pass began, in order, until it returns
  // true; systems added meanwhile are not called. Returns whether one returned true.
  template <typename Hook>
  bool ForEachSystem(Hook hook) {
    const size_t count = systems_.size();
    for (size_t i = 0; i < count; ++i) {
      if (hook(*systems_[i].second)) return true;
    }
    return false;
  }

  void RunPhysicsSteps();
  void DeliverInput(const FrameInput& frame);
  void DeliverToSystems(const InputEvent& event);
  // Offers a key or gamepad event to the systems as keys, then to the device controls.
  void DeliverDeviceEvent(const InputEvent& event);
  void FinishPendingLoad();
  void ReplaceScene(const std::string& name, int buildIndex);

  Log log_;
  Random random_;
  Time time_;
  RoutineScheduler routines_;
  Store* store_ = nullptr;
  SceneSource* sceneSource_ = nullptr;
  std::unique_ptr<Scene> scene_;
  std::vector<std::pair<std::type_index, std::unique_ptr<System>>> systems_;
  std::vector<InputDevice*> inputDevices_;
  std::vector<InputEvent> queuedInput_;
  std::vector<InputEvent> frameEvents_;  // the frame's events as delivered; reused
  DeviceControls deviceControls_;
  std::vector<InputEvent> deviceKeys_;      // reused
  std::vector<InputEvent> devicePointers_;  // reused
  std::vector<FrameSink*> recorders_;
  FrameReader* frameSource_ = nullptr;
  bool pressedDuringSource_ = false;
  FrameInput recorded_;  // the frame as written to the recorder; reused
  std::optional<std::string> pendingScene_;
  std::vector<std::string> scenesLoaded_;
  glm::ivec2 screenSize_{720, 1280};
  bool rendering_ = true;
  bool drawsFrames_ = true;
  bool hasFocus_ = true;
};

}  // namespace engine
