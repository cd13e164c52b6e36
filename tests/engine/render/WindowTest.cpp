/*
 * Drives a real offscreen window with hand-made SDL events and checks the pointer events that come
 * out. The helpers push events into SDL's queue under the window's id, and nothing happens to them
 * until Poll lets the window drain the queue. Resizing and quitting are seen through the same
 * call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/render/Window.h"

using engine::PointerAction;

namespace {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowOptions options;
    options.offscreen = true;
    std::string error;
    window = engine::Window::Open(engine, options, &error);
    ASSERT_NE(window, nullptr) << error;
    // Opening the window leaves its GL context current, which is how the test gets at the SDL
    // window behind it.
    id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    // Opening queues events of its own; they are dropped so that a test sees just what it pushed.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // The button state inside the motion event stays zero, so a drag can be recognised only from
    // the button event that came before it.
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
  std::vector<engine::PointerEvent> Poll() {
    std::vector<engine::PointerEvent> events;
    window->Poll(0.0, events);
    return events;
  }

  // Declared before the window, which was opened on it, so that it is destroyed after it.
  engine::Engine engine;
  std::unique_ptr<engine::Window> window;
  Uint32 id = 0;
};

struct Seen {
  PointerAction action;
  int id;
  glm::vec2 at;
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> Summary(const std::vector<engine::PointerEvent>& events) {
  std::vector<Seen> out;
  for (const auto& e : events) out.push_back({e.action, e.id, e.position});
  return out;
}

TEST_F(WindowTest, OpensAtThePortraitSizeAndSetsTheScreenSize) {
  EXPECT_EQ(window->drawableSize(), glm::ivec2(720, 1280));
  EXPECT_EQ(engine.screenSize(), glm::ivec2(720, 1280));
  EXPECT_FALSE(window->presents());
}

TEST_F(WindowTest, MouseIsPointerZeroInPixelsFromTheBottomLeft) {
  Mouse(SDL_MOUSEMOTION, 10, 10);  // no button held: no event
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Mouse(SDL_MOUSEMOTION, 150, 220);
  Mouse(SDL_MOUSEBUTTONUP, 150, 230);
  Mouse(SDL_MOUSEMOTION, 10, 10);
  // SDL counts y from the top: 200 in a window 1280 high becomes 1280 - 200 = 1080. The last
  // motion comes after the release and gives no event.
  EXPECT_THAT(Summary(Poll()), testing::ElementsAre(Seen{PointerAction::Down, 0, {100, 1080}},
                                                    Seen{PointerAction::Drag, 0, {150, 1060}},
                                                    Seen{PointerAction::Up, 0, {150, 1050}}));
}

TEST_F(WindowTest, FingersGetTheirOwnIdsAndFreedIdsComeBack) {
  Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 78, 0.25f, 0.5f);
  Finger(SDL_FINGERMOTION, 78, 0.75f, 0.5f);
  Finger(SDL_FINGERUP, 77, 0.5f, 0.25f);
  Finger(SDL_FINGERDOWN, 79, 0.0f, 1.0f);
  // Finger positions are fractions of the window: (0.5, 0.25) is 0.5 * 720 = 360 across and 0.75 *
  // 1280 = 960 up. Ids start at 1 because 0 is the mouse, and finger 79 takes the 1 that finger 77
  // gave back.
  EXPECT_THAT(Summary(Poll()), testing::ElementsAre(Seen{PointerAction::Down, 1, {360, 960}},
                                                    Seen{PointerAction::Down, 2, {180, 640}},
                                                    Seen{PointerAction::Drag, 2, {540, 640}},
                                                    Seen{PointerAction::Up, 1, {360, 960}},
                                                    Seen{PointerAction::Down, 1, {0, 0}}));
}

TEST_F(WindowTest, QuitAndResizeAreNoticedWhenPolled) {
  SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 360, 640);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // Both changes are still waiting in the queue here; Poll is what makes them take effect.
  EXPECT_FALSE(window->quitRequested());
  Poll();
  EXPECT_TRUE(window->quitRequested());
  EXPECT_EQ(engine.screenSize(), glm::ivec2(360, 640));
}

}  // namespace
