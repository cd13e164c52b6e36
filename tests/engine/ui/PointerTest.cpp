#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UiFixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace ui_testing {
namespace {

class PointerTest : public UiTest {};

TEST_F(PointerTest, TheTopmostRaycastTargetTakesTheDown) {
  engine::SceneObject& back = Box("Back", canvas, {200, 200}, {300, 300});  // 50..350
  AddTouch(back);
  Box("Inner", back, {50, 50}, {60, 60});  // no handler: its events go up to Back
  engine::SceneObject& front = Box("Front", canvas, {300, 300}, {200, 200});  // 200..400
  AddTouch(front);
  AddTouch(Box("Badge", front, {180, 180}, {40, 40}));  // a child, over its parent
  // Drawn over everything, but neither catches the pointer.
  engine::SceneObject& caption = Box("Caption", canvas, {300, 300}, {200, 200}, false);
  caption.AddComponent<engine::RichTextLabel>().text = "over the front";
  engine::SceneObject& ghost = Box("Ghost", canvas, {360, 640}, {720, 1280});
  ghost.AddComponent<engine::Panel>().blocksRaycasts = false;
  AddTouch(ghost);
  // A canvas sorted below the first one, made after it.
  engine::SceneObject& under = MakeCanvas("Under", -1);
  AddTouch(Box("Low", under, {300, 300}, {720, 720}));

  struct Case {
    glm::vec2 at;
    const char* taker;
  };
  const Case cases[] = {
      {{100, 100}, "Back:down:0"},   // on Inner, inside Back only
      {{300, 300}, "Front:down:0"},  // Front over Back
      {{375, 375}, "Badge:down:0"},  // the child over Front
      {{600, 600}, "Low:down:0"},    // only the lower canvas is there
  };
  for (const Case& c : cases) {
    events.clear();
    Down(0, c.at);
    Up(0, c.at);
    ASSERT_FALSE(events.empty()) << c.at.x;
    EXPECT_EQ(events.front(), c.taker) << c.at.x << "," << c.at.y;
  }

  // Nothing there: the event is left to the other systems.
  EXPECT_FALSE(ui().DeliverPointer({engine::PointerAction::Down, 0, {700, 1200}, ""}));
}

TEST_F(PointerTest, EachPointerKeepsTheElementItWentDownOn) {
  AddTouch(Box("A", canvas, {100, 100}, {100, 100}));
  AddTouch(Box("B", canvas, {400, 100}, {100, 100}));
  engine.QueuePointer({engine::PointerAction::Down, 0, {100, 100}, ""});
  engine.QueuePointer({engine::PointerAction::Down, 3, {400, 100}, ""});  // a second finger
  engine.Tick(kFrame);
  Drag(0, {400, 100});  // over B now
  Drag(3, {100, 100});
  Drag(7, {100, 100});  // never went down: nobody hears it
  Up(0, {400, 100});
  Up(3, {100, 100});
  // Ups away from their own element: no clicks.
  EXPECT_THAT(events,
              ElementsAre("A:down:0", "B:down:3", "A:drag:0", "B:drag:3", "A:up:0", "B:up:3"));
  EXPECT_FALSE(ui().DeliverPointer({engine::PointerAction::Drag, 7, {100, 100}, ""}));
}

TEST_F(PointerTest, ARepeatedDownOfAPointerIsADownWhereItIsHeldAndAnUpElsewhere) {
  AddTouch(Box("A", canvas, {100, 100}, {100, 100}));
  AddTouch(Box("B", canvas, {400, 100}, {100, 100}));
  Down(0, {100, 100});
  Down(0, {110, 100});  // the same pointer again on A: A hears a second down, no up
  Down(0, {400, 100});  // again, now over B: A lets it go, B takes it
  Up(0, {400, 100});
  EXPECT_THAT(events,
              ElementsAre("A:down:0", "A:down:0", "A:up:0", "B:down:0", "B:up:0", "B:click:0"));
}

TEST_F(PointerTest, DownAndUpOnTheSameHandlerClick) {
  AddTouch(Box("A", canvas, {100, 100}, {100, 100}));
  Down(0, {80, 80});
  Drag(0, {500, 500});  // away and back: still a click, as nothing else took the drag
  Drag(0, {120, 120});
  Up(0, {120, 120});
  EXPECT_THAT(events, ElementsAre("A:down:0", "A:drag:0", "A:drag:0", "A:up:0", "A:click:0"));
}

class ButtonTest : public UiTest {
 protected:
  void SetUp() override {
    engine::SceneObject& buttons = Box("Buttons", canvas, {360, 640}, {720, 1280}, false);
    engine::SceneObject& next = Box("Next", buttons, {100, 100}, {100, 60});
    button = &next.AddComponent<engine::Button>();
    counter = &next.AddComponent<Counter>();
    button->onClick.calls.push_back({&next, "Count", int32_t{1}});
    button->clicked.Subscribe(this, [this] { counter->counted.push_back(2); });
  }

  engine::Button* button = nullptr;
  Counter* counter = nullptr;
};

TEST_F(ButtonTest, ClicksWhenThePointerGoesDownAndUpOnIt) {
  struct Case {
    const char* name;
    glm::vec2 down;
    glm::vec2 up;
    bool interactable;
    std::vector<int32_t> counted;  // the content hook's call, then the code's listener
  };
  const Case cases[] = {
      {"tap", {100, 100}, {110, 90}, true, {1, 2}},
      {"up elsewhere", {100, 100}, {400, 400}, true, {}},
      {"down elsewhere", {400, 400}, {100, 100}, true, {}},
      {"not interactable", {100, 100}, {100, 100}, false, {}},
  };
  for (const Case& c : cases) {
    counter->counted.clear();
    button->interactable = c.interactable;
    Down(0, c.down);
    EXPECT_EQ(button->pressed(), c.down == glm::vec2(100, 100)) << c.name;
    Up(0, c.up);
    EXPECT_EQ(counter->counted, c.counted) << c.name;
    EXPECT_FALSE(button->pressed()) << c.name;
  }
}

TEST_F(ButtonTest, ScriptedClicksFindTheButtonByPath) {
  auto click = [&](const std::string& path) {
    engine.QueuePointer({engine::PointerAction::Click, 0, {0, 0}, path});
    engine.Tick(kFrame);
  };
  auto warnings = [&] {
    std::vector<std::string> lines;
    for (const auto& line : engine.log().Lines())
      if (line.level == engine::LogLevel::Warning) lines.push_back(line.text);
    return lines;
  };

  click("Canvas/Buttons/Next");
  EXPECT_EQ(counter->counted, (std::vector<int32_t>{1, 2}));
  EXPECT_THAT(warnings(), IsEmpty());

  counter->counted.clear();
  click("Canvas/Buttons/Missing");
  button->object().parent()->SetActive(false);
  click("Canvas/Buttons/Next");
  EXPECT_THAT(counter->counted, IsEmpty());
  EXPECT_THAT(warnings(),
              ElementsAre("UI click: no button at \"Canvas/Buttons/Missing\"",
                          "UI click: the button at \"Canvas/Buttons/Next\" is not active or not "
                          "interactable"));
}

TEST_F(ButtonTest, APanelThatIsNotInteractableStopsItsButtons) {
  engine::Panel& panel = button->object().parent()->AddComponent<engine::Panel>();
  panel.interactable = false;
  Tap({100, 100});
  button->Click();
  EXPECT_THAT(counter->counted, IsEmpty());
  panel.interactable = true;
  Tap({100, 100});
  EXPECT_EQ(counter->counted, (std::vector<int32_t>{1, 2}));
}

}  // namespace
}  // namespace ui_testing
