// How a frame's input reaches the systems: the frame's own events, then the devices',
// then the queued ones, each offered to the systems in order until one takes it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

using engine::FrameInput;
using engine::InputEvent;
using engine::InputType;
using engine::Key;
using testing::ElementsAre;

namespace {

std::string Describe(const InputEvent& event) {
  if (event.type == InputType::KeyDown || event.type == InputType::KeyUp)
    return fmt::format("{} {}", engine::InputTypeName(event.type), engine::KeyName(event.key));
  return fmt::format("{} {}", engine::InputTypeName(event.type), event.id);
}

// Notes every event it is offered; takes the pointer ids it is told to.
class RecordingSystem : public engine::System {
 public:
  RecordingSystem(std::string name, std::vector<std::string>& seen, int takesPointer = -1)
      : name_(std::move(name)), seen_(seen), takesPointer_(takesPointer) {}
  bool DeliverInput(const InputEvent& event) override {
    seen_.push_back(name_ + ": " + Describe(event));
    if (onEvent) onEvent();
    return event.IsPointer() && event.id == takesPointer_;
  }
  std::function<void()> onEvent;

 private:
  std::string name_;
  std::vector<std::string>& seen_;
  int takesPointer_;
};

class Device : public engine::InputDevice {
 public:
  void Produce(double unscaledTime, std::vector<InputEvent>& out) override {
    times.push_back(unscaledTime);
    out.push_back(InputEvent::Pointer(InputType::Drag, 9, {1, 2}, unscaledTime));
  }
  std::vector<double> times;
};

TEST(InputDeliveryTest, AFramesEventsThenTheDevicesThenTheQueuedOnesReachTheSystemsInOrder) {
  engine::Engine engine;
  std::vector<std::string> seen;
  engine.AddSystem<RecordingSystem>("ui", seen, /*takesPointer=*/0);
  engine.AddSystem<RecordingSystem>("game", seen);
  Device device;
  engine.AddInputDevice(device);
  engine.QueueInput(InputEvent::KeyEvent(InputType::KeyUp, Key::Space));

  FrameInput frame;
  frame.realStep = 0.25f;
  frame.events.push_back(InputEvent::KeyEvent(InputType::KeyDown, Key::Up));
  frame.events.push_back(InputEvent::Pointer(InputType::PointerDown, 0, {10, 20}));
  frame.events.push_back(InputEvent::Pointer(InputType::PointerDown, 1, {30, 40}));
  engine.Tick(frame);

  // The first system takes pointer 0, so the second never sees it.
  EXPECT_THAT(seen, ElementsAre("ui: keydown Up", "game: keydown Up", "ui: down 0", "ui: down 1",
                                "game: down 1", "ui: drag 9", "game: drag 9", "ui: keyup Space",
                                "game: keyup Space"));
  EXPECT_THAT(device.times, ElementsAre(0.25));  // the clock at the end of the frame
}

TEST(InputDeliveryTest, SystemsAddedWhileAnEventIsDeliveredGetTheFramesNextEvent) {
  engine::Engine engine;
  std::vector<std::string> seen;
  auto& first = engine.AddSystem<RecordingSystem>("first", seen);
  bool added = false;
  first.onEvent = [&] {
    if (added) return;
    added = true;
    // Enough systems to move the engine's list in memory while it is being walked.
    for (int i = 0; i < 16; ++i) engine.AddSystem<RecordingSystem>(fmt::format("late{}", i), seen);
  };
  FrameInput frame;
  frame.events.push_back(InputEvent::KeyEvent(InputType::KeyDown, Key::A));
  frame.events.push_back(InputEvent::KeyEvent(InputType::KeyUp, Key::A));
  engine.Tick(frame);
  ASSERT_EQ(seen.size(), 18u);
  EXPECT_EQ(seen[0], "first: keydown A");
  EXPECT_EQ(seen[1], "first: keyup A");
  EXPECT_EQ(seen[2], "late0: keyup A");
  EXPECT_EQ(seen[17], "late15: keyup A");
}

TEST(InputDeliveryTest, AFrameSetsTheScreenSizeAndTheFocusItReports) {
  engine::Engine engine;
  FrameInput frame;
  frame.realStep = 1.0f;  // capped at the longest frame step
  frame.drawableSize = {1080, 1920};
  frame.focus = engine::FocusChange::Lost;
  engine.Tick(frame);
  EXPECT_EQ(engine.screenSize(), glm::ivec2(1080, 1920));
  EXPECT_FALSE(engine.hasFocus());
  EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime(), engine::kMaxFrameStep);

  engine.Tick(0.1f);  // a frame that reports no size keeps the last one
  EXPECT_EQ(engine.screenSize(), glm::ivec2(1080, 1920));
  EXPECT_FALSE(engine.hasFocus());
  frame.focus = engine::FocusChange::Gained;
  engine.Tick(frame);
  EXPECT_TRUE(engine.hasFocus());
}

}  // namespace
