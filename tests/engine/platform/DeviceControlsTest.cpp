// Keys and gamepads as touches: what reaches the systems from a key, a pad button or a
// stick, through the engine's input delivery.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/platform/DeviceControls.h"
#include "engine/platform/Gamepad.h"

namespace {

using engine::DeviceControls;
using engine::FrameInput;
using engine::InputEvent;
using engine::InputType;
using engine::Key;

constexpr float kStep = 1.0f / 60.0f;

// Takes whatever it is told to and notes every pointer and key it is offered.
class Listener : public engine::System {
 public:
  bool DeliverInput(const InputEvent& event) override {
    events.push_back(event);
    return event.type == InputType::KeyDown && event.key == takes;
  }
  std::vector<InputEvent> events;
  Key takes = Key::Unknown;

  std::vector<InputEvent> Pointers() const {
    std::vector<InputEvent> out;
    for (const InputEvent& e : events)
      if (e.IsPointer()) out.push_back(e);
    return out;
  }
};

InputEvent KeyDown(Key key) {
  return InputEvent::KeyEvent(InputType::KeyDown, key);
}
InputEvent KeyUp(Key key) {
  return InputEvent::KeyEvent(InputType::KeyUp, key);
}
InputEvent Pad(InputType type, int control, float value = 0.0f) {
  InputEvent event;
  event.type = type;
  event.control = control;
  event.value = value;
  return event;
}
InputEvent Axis(engine::GamepadAxis axis, float value) {
  return Pad(InputType::Axis, static_cast<int>(axis), value);
}
InputEvent Button(InputType type, engine::GamepadButton button) {
  return Pad(type, static_cast<int>(button));
}

class DeviceControlsTest : public testing::Test {
 protected:
  DeviceControlsTest() : listener(engine.AddSystem<Listener>()) {
    engine.SetScreenSize({720, 1280});
  }
  void Frame(std::vector<InputEvent> events = {}) {
    FrameInput frame;
    frame.realStep = kStep;
    frame.events = std::move(events);
    engine.Tick(frame);
  }
  // The steering pointer's offset from where it went down, after the frames so far.
  float Offset() const {
    float first = 0.0f, last = 0.0f;
    bool down = false;
    for (const InputEvent& e : listener.Pointers()) {
      if (e.id != DeviceControls::kSteeringPointer) continue;
      if (e.type == InputType::PointerDown && !down) first = e.position.x;
      down = true;
      last = e.position.x;
    }
    return last - first;
  }

  engine::Engine engine;
  Listener& listener;
};

TEST_F(DeviceControlsTest, SteeringInputsDragTheSteeringPointerAtTheirRate) {
  const float rate = DeviceControls::Tuning{}.steerRate;
  struct Case {
    const char* what;
    std::vector<InputEvent> press;
    float share;  // of the full rate, towards +x
  };
  const Case cases[] = {
      {"Right", {KeyDown(Key::Right)}, 1.0f},
      {"D", {KeyDown(engine::KeyFromName("D"))}, 1.0f},
      {"Left", {KeyDown(Key::Left)}, -1.0f},
      {"A", {KeyDown(Key::A)}, -1.0f},
      {"both arrows", {KeyDown(Key::Left), KeyDown(Key::Right)}, 0.0f},
      {"d-pad right", {Button(InputType::ButtonDown, engine::GamepadButton::DpadRight)}, 1.0f},
      {"stick full left", {Axis(engine::GamepadAxis::LeftX, -1.0f)}, -1.0f},
      // The dead zone (0.25) is taken out: 0.625 is half way from it to the end.
      {"stick part right", {Axis(engine::GamepadAxis::LeftX, 0.625f)}, 0.5f},
      {"stick in the dead zone", {Axis(engine::GamepadAxis::LeftX, 0.2f)}, 0.0f},
      {"stick and key together, capped",
       {Axis(engine::GamepadAxis::LeftX, 1.0f), KeyDown(Key::Right)},
       1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Engine fresh;
    Listener& seen = fresh.AddSystem<Listener>();
    FrameInput frame;
    frame.realStep = kStep;
    frame.events = c.press;
    fresh.Tick(frame);
    frame.events.clear();
    for (int i = 1; i < 30; ++i) fresh.Tick(frame);  // half a second held
    float first = 0.0f, last = 0.0f;
    int downs = 0;
    for (const InputEvent& e : seen.Pointers()) {
      EXPECT_EQ(e.id, DeviceControls::kSteeringPointer);
      if (e.type == InputType::PointerDown) {
        ++downs;
        first = e.position.x;
        // In the middle of the screen (the headless reference screen).
        EXPECT_EQ(e.position, glm::vec2(360.0f, 640.0f));
      }
      last = e.position.x;
    }
    if (c.share == 0.0f && c.what != std::string("both arrows")) {
      EXPECT_EQ(downs, 0);  // nothing held: no pointer at all
      continue;
    }
    EXPECT_EQ(downs, 1);
    EXPECT_NEAR(last - first, c.share * rate * 0.5f, 0.01f);
  }
}

TEST_F(DeviceControlsTest, LettingGoLiftsThePointerAndTheNextPressStartsAFreshDrag) {
  Frame({KeyDown(Key::Right)});
  Frame();
  Frame({KeyUp(Key::Right)});
  std::vector<InputEvent> pointers = listener.Pointers();
  ASSERT_FALSE(pointers.empty());
  EXPECT_EQ(pointers.back().type, InputType::PointerUp);
  const size_t before = pointers.size();
  Frame();
  EXPECT_EQ(listener.Pointers().size(), before);  // nothing while nothing is held

  Frame({Axis(engine::GamepadAxis::LeftX, -1.0f)});
  pointers = listener.Pointers();
  EXPECT_EQ(pointers[before].type, InputType::PointerDown);
  EXPECT_EQ(pointers[before].position.x, 360.0f);  // from the middle again

  // The window losing the focus lets go too: no key release will come.
  FrameInput lost;
  lost.realStep = kStep;
  lost.focus = engine::FocusChange::Lost;
  engine.Tick(lost);
  EXPECT_EQ(listener.Pointers().back().type, InputType::PointerUp);
  EXPECT_FALSE(engine.deviceControls().steeringPointerDown());
}

TEST_F(DeviceControlsTest, ConfirmTapsTheMiddleUnlessASystemTakesTheKey) {
  Frame({KeyDown(Key::Space)});
  std::vector<InputEvent> pointers = listener.Pointers();
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[0].type, InputType::PointerDown);
  EXPECT_EQ(pointers[1].type, InputType::PointerUp);
  EXPECT_EQ(pointers[0].id, DeviceControls::kTapPointer);
  EXPECT_EQ(pointers[0].position, glm::vec2(360.0f, 640.0f));

  listener.events.clear();
  listener.takes = Key::Return;  // a focused button, say
  Frame({Button(InputType::ButtonDown, engine::GamepadButton::South)});
  EXPECT_TRUE(listener.Pointers().empty());
  ASSERT_EQ(listener.events.size(), 1u);
  EXPECT_EQ(listener.events[0].key, Key::Return);  // the pad's South is Return to the systems
}

TEST_F(DeviceControlsTest, GamepadButtonsAndTheStickArriveAsTheirKeys) {
  using engine::GamepadAxis;
  using engine::GamepadButton;
  DeviceControls controls;
  std::vector<InputEvent> keys;
  controls.ToKeys(Button(InputType::ButtonDown, GamepadButton::Start), keys);
  controls.ToKeys(Button(InputType::ButtonDown, GamepadButton::East), keys);
  controls.ToKeys(Button(InputType::ButtonUp, GamepadButton::DpadUp), keys);
  controls.ToKeys(Button(InputType::ButtonDown, GamepadButton::North), keys);  // no key
  // The stick down past the threshold is one Down, held until it comes back past half of it.
  controls.ToKeys(Axis(GamepadAxis::LeftY, 0.7f), keys);
  controls.ToKeys(Axis(GamepadAxis::LeftY, 0.9f), keys);
  controls.ToKeys(Axis(GamepadAxis::LeftY, 0.4f), keys);
  controls.ToKeys(Axis(GamepadAxis::LeftY, 0.1f), keys);
  controls.ToKeys(Axis(GamepadAxis::LeftX, 1.0f), keys);  // steering, no key
  std::vector<std::string> names;
  for (const InputEvent& k : keys)
    names.push_back(std::string(engine::InputTypeName(k.type)) + " " +
                    std::string(engine::KeyName(k.key)));
  EXPECT_THAT(names, testing::ElementsAre("keydown Escape", "keydown Escape", "keyup Up",
                                          "keydown Down", "keyup Down"));
  EXPECT_EQ(controls.steering(), 1.0f);
}

}  // namespace
