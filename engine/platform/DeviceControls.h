#pragma once

#include <glm/vec2.hpp>

#include <vector>

#include "engine/platform/InputEvent.h"

namespace engine {

// Keys and gamepads play through the touch path a finger takes, so that whatever listens
// to touches behaves the same whatever the device:
// - Left / Right, A / D, the d-pad's left and right and the left stick hold a steering
//   pointer down in the middle of the screen and drag it sideways at a steady rate (the
//   stick at a share of it), as a finger dragging; letting go lifts it.
// - Space, Return and the pad's South button tap the middle of the screen.
// The engine first offers every key to its systems (the UI moves its focus with Up, Down
// and Tab, confirms with Return or Space, and presses a cancel button with Escape); only
// what none of them takes reaches Act. Gamepad buttons arrive as the keys they stand for:
// the d-pad as the arrows, South as Return, Start and East as Escape, the left stick
// pushed up or down as Up or Down.
//
// The pointers it makes are its own ids, never a mouse's or a finger's. Everything it
// makes follows from the events and the frame steps alone, so a recording of the keys
// replays the same drags.
class DeviceControls {
 public:
  static constexpr int kSteeringPointer = 1000;
  static constexpr int kTapPointer = 1001;

  struct Tuning {
    float steerRate = 260.0f;     // screen pixels a second the steering pointer moves
    float stickDeadZone = 0.25f;  // stick deflections below this are centred
    float stickNavigate = 0.6f;   // the left stick pushed this far up or down is Up or Down
  };
  Tuning tuning;

  static bool IsDevicePointer(int id) { return id == kSteeringPointer || id == kTapPointer; }

  // Appends the key events `event` stands for: a key as it is, a gamepad button as its
  // key, the left stick's vertical as Up or Down when it crosses the navigation threshold.
  // The left stick's horizontal is kept for steering and gives no key.
  void ToKeys(const InputEvent& event, std::vector<InputEvent>& out);

  // A key no system took: steering keys are noted for Advance; a confirm key taps the
  // middle of `screen`. Appends the tap's pointer events.
  void Act(const InputEvent& key, glm::vec2 screen, std::vector<InputEvent>& out);

  // Once a frame, after its events: the steering pointer goes down while a steering key
  // is held or the stick is pushed, drags by the rate times `step`, and comes up when
  // they are let go. `time` stamps the events.
  void Advance(float step, glm::vec2 screen, double time, std::vector<InputEvent>& out);

  // The window lost the focus: keys held now will not report their release.
  void Release(double time, std::vector<InputEvent>& out);

  // A new scene knows no pointer: a steering still held goes down again next frame.
  void OnSceneLoaded() { pointerDown_ = false; }

  // -1 full left to 1 full right.
  float steering() const;
  bool steeringPointerDown() const { return pointerDown_; }

 private:
  bool left_ = false;
  bool right_ = false;
  float stick_ = 0.0f;     // the left stick's horizontal, dead zone taken out
  int stickVertical_ = 0;  // -1 up, 1 down, 0 within the threshold
  bool pointerDown_ = false;
  glm::vec2 pointer_{0.0f};
};

}  // namespace engine
