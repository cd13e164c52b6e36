// The portrait picture in windows of every shape, and pointers mapped into it.

#include <gtest/gtest.h>

#include "engine/platform/Letterbox.h"

namespace {

using engine::PictureRect;

TEST(LetterboxTest, APortraitPictureFitsEveryWindowShape) {
  struct Case {
    glm::ivec2 drawable;
    PictureRect picture;
  };
  const Case cases[] = {
      {{720, 1280}, {{0, 0}, {720, 1280}}},   // exactly 9 : 16
      {{1280, 720}, {{437, 0}, {405, 720}}},  // landscape: bars at the sides
      {{800, 600}, {{231, 0}, {338, 600}}},
      {{720, 1600}, {{0, 0}, {720, 1600}}},  // taller than 9 : 16 (a phone): all of it
      {{0, 0}, {{0, 0}, {1, 1}}},            // a minimised window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawable.x << " x " << c.drawable.y);
    EXPECT_EQ(engine::FitPicture(c.drawable), c.picture);
  }
}

TEST(LetterboxTest, PointersAtTheWindowsEdgesMapIntoThePicturesPixels) {
  // A landscape window of 1280 x 720 points on a screen of two pixels a point.
  const glm::ivec2 window{1280, 720};
  const glm::ivec2 drawable{2560, 1440};
  const PictureRect picture = engine::FitPicture(drawable);
  ASSERT_EQ(picture, (PictureRect{{875, 0}, {810, 1440}}));
  struct Case {
    glm::vec2 point;  // window points, from the top left
    glm::vec2 expected;
  };
  const Case cases[] = {
      {{640, 360}, {405, 720}},    // the middle of the window is the middle of the picture
      {{0, 0}, {-875, 1440}},      // the top-left corner, on the left bar
      {{1280, 720}, {1685, 0}},    // the bottom-right corner, on the right bar
      {{437.5f, 720}, {0, 0}},     // the picture's own bottom-left corner
      {{842.5f, 0}, {810, 1440}},  // and its top-right one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
    const glm::vec2 mapped = engine::WindowToPicture(c.point, window, drawable, picture);
    EXPECT_FLOAT_EQ(mapped.x, c.expected.x);
    EXPECT_FLOAT_EQ(mapped.y, c.expected.y);
  }
}

TEST(LetterboxTest, TheWindowOpensAtTheLargestPortraitSizeThatFits) {
  EXPECT_EQ(engine::LargestPortraitWindow({800, 600}), glm::ivec2(337, 600));
  EXPECT_EQ(engine::LargestPortraitWindow({1920, 1050}), glm::ivec2(590, 1050));
  // A narrow area gives its width.
  EXPECT_EQ(engine::LargestPortraitWindow({360, 1920}), glm::ivec2(360, 640));
  EXPECT_EQ(engine::LargestPortraitWindow({0, 0}), glm::ivec2(1, 1));
}

}  // namespace
