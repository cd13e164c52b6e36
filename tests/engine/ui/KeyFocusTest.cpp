// The UI's keys: a focus that walks the buttons a pointer could press, confirm and cancel,
// and the keys' own pointers (the steering finger never clicks).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::InputEvent;
using engine::InputType;
using engine::Key;
using ui_testing::kFrame;

class KeyFocusTest : public ui_testing::UiTest {
 protected:
  engine::Button& AddButton(const std::string& name, glm::vec2 centre, glm::vec2 size) {
    engine::SceneObject& object = Box(name, canvas, centre, size);
    auto& button = object.AddComponent<engine::Button>();
    button.clicked.Subscribe(&button, [this, name] { clicks.push_back(name); });
    return button;
  }
  // Whether the UI took the key.
  bool Press(Key key) {
    ui().RefreshLayout();
    return ui().DeliverInput(InputEvent::KeyEvent(InputType::KeyDown, key));
  }
  std::string Focused() {
    engine::SceneObject* focused = ui().focused();
    return focused ? focused->name() : "";
  }
  std::vector<std::string> clicks;
};

TEST_F(KeyFocusTest, TheFocusWalksTheReachableButtonsTopToBottomAndAlongRows) {
  AddButton("Backdrop", {360, 640}, {720, 1280});  // under the rest: tap outside to close
  AddButton("Top", {360, 1000}, {200, 100});
  AddButton("Row left", {200, 600}, {200, 100});
  AddButton("Row right", {500, 615}, {200, 60});  // off centre, yet its height overlaps
  AddButton("Bottom", {360, 200}, {200, 100});
  AddButton("Covered", {360, 400}, {100, 100});
  Box("Cover", canvas, {360, 400}, {120, 120});  // drawn over it: a pointer there hits this
  AddButton("Switched off", {600, 900}, {100, 100}).interactable = false;

  EXPECT_FALSE(Press(Key::Return));  // nothing focused yet: not the UI's
  EXPECT_FALSE(Press(Key::Left));

  std::vector<std::string> walked;
  for (Key key : {Key::Down, Key::Down, Key::Down, Key::Down, Key::Tab, Key::Up, Key::Up}) {
    EXPECT_TRUE(Press(key));
    walked.push_back(Focused());
  }
  // Neither the covered nor the switched-off button nor the backdrop is walked to.
  // Tab goes on past the end to the first, Up back past the first to the last.
  EXPECT_THAT(walked, testing::ElementsAre("Top", "Row left", "Row right", "Bottom", "Top",
                                           "Bottom", "Row right"));
  EXPECT_TRUE(Press(Key::Left));
  EXPECT_EQ(Focused(), "Row left");
  EXPECT_FALSE(Press(Key::Left));  // nothing further along the row: Left steers
  EXPECT_EQ(Focused(), "Row left");

  EXPECT_TRUE(Press(Key::Space));
  EXPECT_THAT(clicks, testing::ElementsAre("Row left"));

  // A mouse or finger going down ends the focus; the keys' own pointers do not.
  Down(engine::DeviceControls::kTapPointer, {10, 10});
  EXPECT_EQ(Focused(), "Row left");
  Down(0, {10, 10});
  EXPECT_EQ(Focused(), "");
}

TEST_F(KeyFocusTest, EscapePressesTheTopmostShowingCancelButton) {
  engine::Button& pause = AddButton("Pause", {650, 1200}, {80, 80});
  engine::SceneObject& overlay = Box("Overlay", canvas, {360, 640}, {720, 1280});
  engine::Button& resume = AddButton("Resume", {360, 700}, {300, 100});  // above the overlay
  pause.cancel = resume.cancel = true;
  EXPECT_TRUE(Press(Key::Escape));
  EXPECT_THAT(clicks, testing::ElementsAre("Resume"));

  overlay.SetActive(false);
  resume.object().SetActive(false);
  EXPECT_TRUE(Press(Key::Escape));
  EXPECT_THAT(clicks, testing::ElementsAre("Resume", "Pause"));

  pause.object().SetActive(false);
  EXPECT_FALSE(Press(Key::Escape));  // no cancel button showing
}

TEST_F(KeyFocusTest, TheSteeringFingerDragsButNeverClicksTheTapDoes) {
  AddButton("Middle", {360, 640}, {300, 300});
  engine::FrameInput frame;
  frame.realStep = kFrame;
  // Right pressed and let go within one frame: down and up with hardly a move.
  frame.events = {InputEvent::KeyEvent(InputType::KeyDown, Key::Right),
                  InputEvent::KeyEvent(InputType::KeyUp, Key::Right)};
  engine.Tick(frame);
  frame.events = {InputEvent::KeyEvent(InputType::KeyDown, Key::Right)};
  engine.Tick(frame);
  frame.events = {InputEvent::KeyEvent(InputType::KeyUp, Key::Right)};
  engine.Tick(frame);
  engine.Tick(frame.realStep);
  EXPECT_TRUE(clicks.empty());

  frame.events = {InputEvent::KeyEvent(InputType::KeyDown, Key::Space)};
  engine.Tick(frame);
  EXPECT_THAT(clicks, testing::ElementsAre("Middle"));
}

}  // namespace
