#pragma once

namespace engine {

class Scene;
struct InputEvent;

// An engine service with a part in the tick: physics, the UI, tweens, rendering, audio.
// The engine calls these hooks at the points of the tick their names say, for every
// system in the order they were added.
class System {
 public:
  virtual ~System() = default;

  // A scene has just been built and attached, or is about to be destroyed.
  virtual void OnSceneLoaded(Scene& /*scene*/) {}
  virtual void OnSceneUnloading(Scene& /*scene*/) {}

  // After the components' physics-step handlers: simulate one step, then dispatch the
  // contact notifications collected during it.
  virtual void SimulatePhysicsStep(float /*step*/) {}
  virtual void DispatchContacts() {}
  // Every frame after its physics steps (also when none ran): place what they moved where
  // it is drawn this frame (Time::physicsStepFraction).
  virtual void AfterPhysicsSteps() {}

  // Every input event of the frame, in order (pointers, keys, gamepads, scripted clicks).
  // Returns true when the event was taken; later systems do not see it.
  virtual bool DeliverInput(const InputEvent& /*event*/) { return false; }

  // After routines and delayed calls: tweens and other timed updates.
  virtual void AdvanceTimers(float /*scaledStep*/, float /*unscaledStep*/) {}

  // Draw the frame (headless runs skip it unless a picture is wanted).
  virtual void Render() {}
};

}  // namespace engine
