/*
 * Builds SDL events by hand, pushes them onto SDL's own queue and checks what a poll of an
 * offscreen window makes of them: pointers, keys, focus, quit and the size of the picture. The
 * fixture opens the window and its helpers stamp events with that window's id. Nothing is handled
 * at the push; events wait in the queue until Poll, so the order of pushes is the order the tests
 * expect back. The gamepad test opens a window of its own, because pads have to be asked for in
 * the options.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <fmt/format.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/sdl/SdlWindow.h"

using engine::FrameInput;
using engine::InputType;
using engine::Key;

namespace {

class SdlWindowTest : public testing::Test {
 protected:
  // The driver variable has to be set before Open, since SDL reads it when its video part starts.
  // The id comes from the window of the current GL context, so this relies on Open leaving its
  // context current.
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowOptions options;
    options.offscreen = true;
    std::string error;
    window = engine::SdlWindow::Open(options, &error);
    ASSERT_NE(window, nullptr) << error;
    id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    // Opening a window can queue events of its own (shown, focus and the like); dropping them
    // leaves the first Poll with just what the test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Positions are in window points from the top left, as SDL reports them. SDL_Event is a union,
  // so motion and button events must each fill their own member.
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = id;
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = id;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  // SDL gives touch positions as fractions of the window, 0 to 1 from the top left. The finger id
  // is an arbitrary number, as a driver would give.
  void Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = id;
    SDL_PushEvent(&e);
  }
  // Sets just the keycode and leaves the scancode at zero, so the key is recognised by its
  // keycode.
  void KeyPress(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  void WindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // Starts from an empty FrameInput, so what an earlier poll delivered cannot show up in a later
  // check.
  FrameInput Poll() {
    FrameInput frame;
    window->Poll(frame);
    return frame;
  }

  std::unique_ptr<engine::SdlWindow> window;
  Uint32 id = 0;
};

// The parts of an input event that the pointer tests compare. Positions are compared exactly,
// which works because the chosen inputs map to whole pixels.
struct Seen {
  InputType type;
  int id;
  glm::vec2 at;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> Summary(const FrameInput& frame) {
  std::vector<Seen> out;
  for (const auto& e : frame.events) out.push_back({e.type, e.id, e.position});
  return out;
}

TEST_F(SdlWindowTest, OpensAtThePortraitSizeAndReportsItWithEveryFrame) {
  EXPECT_EQ(window->drawableSize(), glm::ivec2(720, 1280));
  EXPECT_EQ(Poll().drawableSize, glm::ivec2(720, 1280));
  EXPECT_FALSE(window->presents());
}

// The window is 1280 high and y is flipped: a press at y 200 arrives as 1280 - 200 = 1080, the
// drag at 220 as 1060 and the release at 230 as 1050. Motion before the press and after the
// release yields nothing.
TEST_F(SdlWindowTest, MouseIsPointerZeroInPixelsFromTheBottomLeft) {
  Mouse(SDL_MOUSEMOTION, 10, 10);  // no button held: no event
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Mouse(SDL_MOUSEMOTION, 150, 220);
  Mouse(SDL_MOUSEBUTTONUP, 150, 230);
  Mouse(SDL_MOUSEMOTION, 10, 10);
  EXPECT_THAT(Summary(Poll()), testing::ElementsAre(Seen{InputType::PointerDown, 0, {100, 1080}},
                                                    Seen{InputType::Drag, 0, {150, 1060}},
                                                    Seen{InputType::PointerUp, 0, {150, 1050}}));
}

// Pointer 0 belongs to the mouse, so finger 77 becomes 1 and 78 becomes 2. Once 77 lifts, 79 takes
// over 1 while 78 still holds 2. Fractions scale by the window: (0.5, 0.25) gives x = 0.5 * 720 =
// 360 and y = (1 - 0.25) * 1280 = 960.
TEST_F(SdlWindowTest, FingersGetTheirOwnIdsAndFreedIdsComeBack) {
  Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 78, 0.25f, 0.5f);
  Finger(SDL_FINGERMOTION, 78, 0.75f, 0.5f);
  Finger(SDL_FINGERUP, 77, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 79, 0.0f, 1.0f);
  EXPECT_THAT(Summary(Poll()), testing::ElementsAre(Seen{InputType::PointerDown, 1, {360, 960}},
                                                    Seen{InputType::PointerDown, 2, {180, 640}},
                                                    Seen{InputType::Drag, 2, {540, 640}},
                                                    Seen{InputType::PointerUp, 1, {360, 960}},
                                                    Seen{InputType::PointerDown, 1, {0, 0}}));
}

// A pushed quit stays unseen until Poll, which reports it both in the frame and through
// quitRequested. The new size keeps the 9 : 16 shape, so the picture fills the window and
// drawableSize is the whole 360 x 640.
TEST_F(SdlWindowTest, QuitAndResizeAreNoticedWhenPolled) {
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 360, 640);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(window->quitRequested());
  const FrameInput frame = Poll();
  EXPECT_TRUE(frame.quit);
  EXPECT_TRUE(window->quitRequested());
  EXPECT_EQ(frame.drawableSize, glm::ivec2(360, 640));
}

// Keys and pointers share one list, so their relative order survives. Four events go in and three
// come out, because F1 is left out without a placeholder.
TEST_F(SdlWindowTest, KeysAndPointersArriveInTheOrderTheyHappened) {
  KeyPress(SDL_KEYDOWN, SDLK_RIGHT);
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  KeyPress(SDL_KEYDOWN, SDLK_F1);  // no key of ours: dropped
  KeyPress(SDL_KEYUP, SDLK_q);
  const FrameInput frame = Poll();
  ASSERT_EQ(frame.events.size(), 3u);
  EXPECT_EQ(frame.events[0].type, InputType::KeyDown);
  EXPECT_EQ(frame.events[0].key, Key::Right);
  EXPECT_EQ(frame.events[1].type, InputType::PointerDown);
  EXPECT_EQ(frame.events[2].type, InputType::KeyUp);
  EXPECT_EQ(frame.events[2].key, engine::KeyFromName("Q"));
}

// No release is pushed here: the window makes one for each held pointer, at the place it was last
// seen and after the presses. Without them a drag begun before the focus went would stay held.
TEST_F(SdlWindowTest, LosingTheFocusReleasesEveryHeldPointer) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  const FrameInput lost = Poll();
  EXPECT_EQ(lost.focus, engine::FocusChange::Lost);
  EXPECT_THAT(Summary(lost), testing::ElementsAre(Seen{InputType::PointerDown, 0, {100, 1080}},
                                                  Seen{InputType::PointerDown, 1, {360, 960}},
                                                  Seen{InputType::PointerUp, 0, {100, 1080}},
                                                  Seen{InputType::PointerUp, 1, {360, 960}}));
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(Poll().focus, engine::FocusChange::Gained);
}

}  // namespace

namespace {

class SdlLetterboxTest : public SdlWindowTest {};

TEST_F(SdlLetterboxTest, ALandscapeWindowShowsThePictureBetweenBarsAndPointersMapIntoIt) {
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1280, 720);
  Poll();  // takes in the resize
  // At the full height of 720 the picture is 720 * 9 / 16 = 405 wide; the left bar is (1280 - 405)
  // / 2 = 437.5, rounded down to 437.
  EXPECT_EQ(window->picture(), (engine::PictureRect{{437, 0}, {405, 720}}));
  Mouse(SDL_MOUSEBUTTONDOWN, 0, 360);     // the window's left edge, on the bar
  Mouse(SDL_MOUSEMOTION, 640, 360);       // its middle
  Mouse(SDL_MOUSEBUTTONUP, 1279, 0);      // its top-right corner, on the other bar
  Finger(SDL_FINGERDOWN, 5, 0.5f, 1.0f);  // the bottom middle
  const FrameInput frame = Poll();
  // The engine's screen is the picture.
  EXPECT_EQ(frame.drawableSize, glm::ivec2(405, 720));
  // The bar's 437 is taken from x and y is flipped: 0 gives -437, 640 gives 203 and 1279 gives
  // 842. Points on the bars are not clamped, so x may be negative or beyond 405. The finger at
  // half the width is also at 640, hence 203.
  EXPECT_THAT(Summary(frame), testing::ElementsAre(Seen{InputType::PointerDown, 0, {-437, 360}},
                                                   Seen{InputType::Drag, 0, {203, 360}},
                                                   Seen{InputType::PointerUp, 0, {842, 720}},
                                                   Seen{InputType::PointerDown, 1, {203, 0}}));
}

TEST(SdlGamepadTest, APadPluggedInDuringTheRunPlaysAndLetsGoWhenUnplugged) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::WindowOptions options;
  options.offscreen = true;
  options.gamepads = true;
  // The offscreen window never has the focus, which pads otherwise wait for.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::string error;
  auto window = engine::SdlWindow::Open(options, &error);
  ASSERT_NE(window, nullptr) << error;
  FrameInput frame;
  window->Poll(frame);
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << "not before the first frame is up";
  window->Poll(frame);  // the second frame's: the pads start
  ASSERT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));

  // Returns a device index, or a negative number on failure. The joystick part of SDL must already
  // be running, which is why this follows the second poll.
  const int device = SDL_JoystickAttachVirtual(
      SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(device, 0) << SDL_GetError();
  frame = {};
  window->Poll(frame);  // the pad is plugged in
  // An instance id differs from a device index, so it is looked up first. SDL finds a stick by
  // instance id only when it is open, so a non-null result shows that Poll opened the pad.
  SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(stick, nullptr);
  // Virtual values are merely stored until SDL_JoystickUpdate applies them and queues the events,
  // so the update must come before the poll.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickUpdate();
  frame = {};
  window->Poll(frame);
  std::vector<std::string> seen;
  for (const auto& e : frame.events)
    seen.push_back(fmt::format("{} {} {}", engine::InputTypeName(e.type), e.control, e.value));
  // Each string is type, control and value: button A is control 0, and the stick's full 32767
  // arrives as 1. A superset check lets other axes report in the same frame.
  EXPECT_THAT(seen, testing::IsSupersetOf({"buttondown 0 0", "axis 0 1"}));

  SDL_JoystickDetachVirtual(device);
  frame = {};
  window->Poll(frame);
  seen.clear();
  for (const auto& e : frame.events)
    seen.push_back(fmt::format("{} {} {}", engine::InputTypeName(e.type), e.control, e.value));
  // Unplugged with the button held and the stick pushed: both let go.
  EXPECT_THAT(seen, testing::IsSupersetOf({"buttonup 0 0", "axis 0 0"}));
}

}  // namespace
