/*
 * Runs the game frame by frame. Each Tick advances the clock, runs the physics steps that are due,
 * delivers input, runs frame handlers, routines and timers, and renders. Marked objects are
 * destroyed and a pending scene is switched in last, after the frame's handlers have returned.
 * Input from the frame, the devices and the queue is merged into one list, which is recorded
 * before it is delivered.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/platform/FrameRecording.h"

namespace engine {

namespace {
// The fixed-step accumulator counts a step as due within this margin, so that summed frame
// steps that should add up to a physics step do.
constexpr double kStepEpsilon = 1e-9;
}  // namespace

Engine::Engine(uint64_t seed)
    : random_(seed), routines_(time_, log_), scene_(std::make_unique<Scene>(*this, "", -1)) {}

Engine::~Engine() {
  // Components may still talk to systems and routines while they are destroyed.
  scene_.reset();
  routines_.Clear();
  systems_.clear();
}

// A known name is only stored; the switch happens at the end of the Tick, so the current scene
// finishes its frame. A later request replaces an earlier one, while a failed request leaves it
// pending.
bool Engine::LoadScene(std::string_view name) {
  if (!sceneSource_) {
    log_.Error("No scene source to load \"{}\" from", name);
    return false;
  }
  const auto names = sceneSource_->SceneNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    log_.Error("Scene \"{}\" does not exist", name);
    return false;
  }
  pendingScene_ = std::string(name);
  return true;
}

bool Engine::LoadScene(int buildIndex) {
  if (!sceneSource_) {
    log_.Error("No scene source to load scene {} from", buildIndex);
    return false;
  }
  const auto names = sceneSource_->SceneNames();
  if (buildIndex < 0 || buildIndex >= static_cast<int>(names.size())) {
    log_.Error("Scene index {} does not exist", buildIndex);
    return false;
  }
  pendingScene_ = names[static_cast<size_t>(buildIndex)];
  return true;
}

// Skips the checks of LoadScene: a name the source does not list loads with build index -1. The
// old scene is gone when this returns.
void Engine::LoadSceneNow(std::string_view name) {
  pendingScene_ = std::string(name);
  FinishPendingLoad();
}

void Engine::AddRecorder(FrameSink* sink) {
  if (std::find(recorders_.begin(), recorders_.end(), sink) == recorders_.end())
    recorders_.push_back(sink);
}

void Engine::RemoveRecorder(FrameSink* sink) {
  recorders_.erase(std::remove(recorders_.begin(), recorders_.end(), sink), recorders_.end());
}

void Engine::RestoreClock(double unscaledTime, double scaledTime, double accumulator,
                          float timeScale) {
  time_.unscaledTime_ = unscaledTime;
  time_.time_ = scaledTime;
  time_.accumulator_ = accumulator;
  time_.SetTimeScale(timeScale);
}

void Engine::Tick(float realStep) {
  FrameInput frame;
  frame.realStep = realStep;
  Tick(frame);
}

void Engine::Tick(const FrameInput& frame) {
  const float step = frame.step();
  // An empty drawable size keeps the last known one, which the device controls go on using.
  if (frame.drawableSize.x > 0 && frame.drawableSize.y > 0) screenSize_ = frame.drawableSize;
  if (frame.focus != FocusChange::None) hasFocus_ = frame.focus == FocusChange::Gained;
  ++time_.frameCount_;
  time_.unscaledDeltaTime_ = step;
  time_.unscaledTime_ += step;
  time_.deltaTime_ = step * time_.timeScale_;
  time_.time_ += time_.deltaTime_;

  scene_->RunStarts();
  RunPhysicsSteps();
  ForEachSystem([](System& system) {
    system.AfterPhysicsSteps();
    return false;
  });
  // Comes before RunFrame, so the frame handlers see this frame's input.
  DeliverInput(frame);
  scene_->RunFrame();
  routines_.ResumeFrameWaits();
  routines_.RunDueCalls();
  ForEachSystem([&](System& system) {
    system.AdvanceTimers(time_.deltaTime_, step);
    return false;
  });
  scene_->RunAfterFrame();
  if (rendering_) {
    ForEachSystem([](System& system) {
      system.Render();
      return false;
    });
  }
  routines_.ResumeEndOfFrame();
  scene_->DestroyMarked();
  FinishPendingLoad();
}

// Whole steps are taken from the accumulated scaled time and the rest is carried over. With a step
// of 0.02, a frame of 0.05 runs two steps and leaves 0.01; the next such frame reaches 0.06 and
// runs three.
void Engine::RunPhysicsSteps() {
  time_.accumulator_ += time_.deltaTime_;
  while (time_.accumulator_ + kStepEpsilon >= time_.physicsStep_) {
    const float step = time_.physicsStep_;
    // The margin can let a step run slightly early; clamping keeps the accumulator from going
    // below zero.
    time_.accumulator_ = std::max(0.0, time_.accumulator_ - step);
    time_.inPhysicsStep_ = true;
    scene_->RunPhysicsStep();
    ForEachSystem([step](System& system) {
      system.SimulatePhysicsStep(step);
      return false;
    });
    ++time_.physicsStepCount_;
    time_.physicsTime_ += step;
    // Contacts come after the step count and physics time advance, so their handlers read the
    // clock of the finished step.
    ForEachSystem([](System& system) {
      system.DispatchContacts();
      return false;
    });
    routines_.ResumePhysicsStep();
    time_.inPhysicsStep_ = false;
  }
}

void Engine::DeliverInput(const FrameInput& frame) {
  frameEvents_.assign(frame.events.begin(), frame.events.end());
  for (InputDevice* device : inputDevices_) device->Produce(time_.unscaledTime_, frameEvents_);
  frameEvents_.insert(frameEvents_.end(), std::make_move_iterator(queuedInput_.begin()),
                      std::make_move_iterator(queuedInput_.end()));
  // Emptied before delivery, so an event that a handler queues below waits for the next frame.
  queuedInput_.clear();
  if (!recorders_.empty()) {
    recorded_.realStep = frame.realStep;
    recorded_.events.assign(frameEvents_.begin(), frameEvents_.end());
    recorded_.drawableSize = frame.drawableSize;
    recorded_.quit = frame.quit;
    recorded_.focus = frame.focus;
    for (FrameSink* sink : recorders_) sink->Write(recorded_);
  }
  // Made by the engine from the recorded events, so not recorded themselves.
  if (frame.focus == FocusChange::Lost) {
    devicePointers_.clear();
    deviceControls_.Release(time_.unscaledTime_, devicePointers_);
    for (const InputEvent& pointer : devicePointers_) DeliverToSystems(pointer);
  }
  for (const InputEvent& event : frameEvents_) {
    if (event.IsPointer()) {
      DeliverToSystems(event);
    } else {
      DeliverDeviceEvent(event);
    }
  }
  // The list may still hold pointers made from the last key, which were already delivered.
  devicePointers_.clear();
  // Runs each frame, even without events, and on unscaled time, so a time scale of 0 does not stop
  // it.
  deviceControls_.Advance(time_.unscaledDeltaTime_, glm::vec2(screenSize_), time_.unscaledTime_,
                          devicePointers_);
  for (const InputEvent& pointer : devicePointers_) DeliverToSystems(pointer);
}

void Engine::DeliverToSystems(const InputEvent& event) {
  ForEachSystem([&event](System& system) { return system.DeliverInput(event); });
}

// One device event can give several keys. Each is offered to the systems first and acts on the
// device controls only if none took it, releases excepted.
void Engine::DeliverDeviceEvent(const InputEvent& event) {
  deviceKeys_.clear();
  deviceControls_.ToKeys(event, deviceKeys_);
  for (const InputEvent& key : deviceKeys_) {
    const bool taken = ForEachSystem([&key](System& system) { return system.DeliverInput(key); });
    // A release always reaches the controls: a held steering key must not stay held.
    if (taken && key.type != InputType::KeyUp) continue;
    devicePointers_.clear();
    deviceControls_.Act(key, glm::vec2(screenSize_), devicePointers_);
    for (const InputEvent& pointer : devicePointers_) DeliverToSystems(pointer);
  }
}

void Engine::FinishPendingLoad() {
  if (!pendingScene_) return;
  // The request is cleared before the switch, so a LoadScene called while the new scene is being
  // set up stays pending for the next load instead of being lost.
  const std::string name = std::move(*pendingScene_);
  pendingScene_.reset();
  int buildIndex = -1;
  if (sceneSource_) {
    const auto names = sceneSource_->SceneNames();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) buildIndex = static_cast<int>(it - names.begin());
  }
  ReplaceScene(name, buildIndex);
}

// Systems hear of the unloading while the old scene is still whole, and of the loading once the
// new roots are attached. Scene settings are applied before anything is built. Without a scene
// source the new scene starts empty.
void Engine::ReplaceScene(const std::string& name, int buildIndex) {
  ForEachSystem([this](System& system) {
    system.OnSceneUnloading(*scene_);
    return false;
  });
  scene_->DestroyAll();
  // The new scene is constructed before the assignment frees the old one, so scene_ is never null
  // in between.
  scene_ = std::make_unique<Scene>(*this, name, buildIndex);
  if (sceneSource_) {
    sceneSource_->ApplySceneSettings(name, *this);
    const std::vector<SceneObject*> roots = sceneSource_->BuildScene(name, *scene_);
    for (SceneObject* root : roots) scene_->Attach(*root);
  }
  scenesLoaded_.push_back(name);
  deviceControls_.OnSceneLoaded();
  ForEachSystem([this](System& system) {
    system.OnSceneLoaded(*scene_);
    return false;
  });
}

}  // namespace engine
