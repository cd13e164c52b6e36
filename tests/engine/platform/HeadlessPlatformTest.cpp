#include <gtest/gtest.h>

#include "engine/platform/headless/HeadlessPlatform.h"

namespace {

TEST(HeadlessPlatformTest, FramesOfExactlyOneOverFpsUntilTheCallbackStops) {
  engine::HeadlessPlatform platform(50);
  EXPECT_EQ(platform.renderContext(), nullptr);
  EXPECT_FALSE(platform.presents());
  EXPECT_FALSE(platform.soundDevice());
  EXPECT_EQ(platform.drawableSize(), glm::ivec2(720, 1280));

  int frames = 0;
  platform.RunFrames([&](engine::FrameInput& frame) {
    EXPECT_EQ(frame.realStep, 1.0f / 50.0f);
    EXPECT_EQ(frame.drawableSize, glm::ivec2(720, 1280));
    // What a reader added to the last frame is gone from the next.
    EXPECT_TRUE(frame.events.empty());
    frame.events.push_back(engine::InputEvent::ClickOn("Canvas/Button"));
    return ++frames < 4;
  });
  EXPECT_EQ(frames, 4);

  // A frame that a recording filled with a quit is the last.
  frames = 0;
  platform.RunFrames([&](engine::FrameInput& frame) {
    frame.quit = ++frames == 2;
    return true;
  });
  EXPECT_EQ(frames, 2);
}

}  // namespace
