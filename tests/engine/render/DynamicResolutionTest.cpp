#include "engine/render/DynamicResolution.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs frames whose time follows the scale they are drawn at; returns the lowest scale seen.
float Ride(engine::DynamicResolution& resolution, int frames,
           const std::function<float(float)>& frameTime) {
  float lowest = resolution.scale();
  for (int i = 0; i < frames; ++i) {
    resolution.Update(frameTime(resolution.scale()));
    lowest = std::min(lowest, resolution.scale());
  }
  return lowest;
}

TEST(DynamicResolutionTest, AFixedScaleStaysWhateverTheFramesTake) {
  engine::DynamicResolution resolution({.fixed = 0.5f});
  EXPECT_FLOAT_EQ(Ride(resolution, 100, [](float) { return 0.1f; }), 0.5f);
  resolution.Configure({.fixed = 3.0f});
  EXPECT_FLOAT_EQ(resolution.scale(), 1.0f) << "clamped to the window";
}

TEST(DynamicResolutionTest, FillBoundFramesDropToTheMinimumAndClimbBackWhenCheap) {
  engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
  float cost = 0.012f;  // seconds at full scale, all of it pixels
  auto fill = [&cost](float scale) { return cost * scale * scale; };
  EXPECT_FLOAT_EQ(Ride(resolution, 200, fill), 0.7f) << "never below the minimum";
  EXPECT_FLOAT_EQ(resolution.scale(), 0.7f);

  cost = 0.002f;  // the scene got cheap
  Ride(resolution, 400, fill);
  EXPECT_FLOAT_EQ(resolution.scale(), 1.0f);
}

TEST(DynamicResolutionTest, ALowerScaleThatIsNoFasterIsLeftForAWhile) {
  engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
  // Full scale draws straight into the window; any lower scale pays a stretch pass.
  auto frameTime = [](float scale) { return scale >= 1.0f ? 0.008f : 0.012f; };
  Ride(resolution, 100, frameTime);
  EXPECT_FLOAT_EQ(resolution.scale(), 1.0f);
  // Held at full scale: a further try comes only after many frames.
  EXPECT_FLOAT_EQ(Ride(resolution, 600, frameTime), 1.0f);
}

TEST(DynamicResolutionTest, ALowerScaleThatIsSlowerThanFullScaleWaitsMuchLonger) {
  struct Case {
    float lower;  // seconds a frame takes below full scale; full scale takes 0.008
    bool triedAgainWithinAMinute;
  } cases[] = {{0.0078f, true}, {0.012f, false}};
  for (const Case& c : cases) {
    engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
    auto frameTime = [&c](float scale) { return scale >= 1.0f ? 0.008f : c.lower; };
    Ride(resolution, 100, frameTime);
    ASSERT_FLOAT_EQ(resolution.scale(), 1.0f) << c.lower;
    EXPECT_EQ(resolution.foundLowerSlower(), !c.triedAgainWithinAMinute) << c.lower;
    EXPECT_EQ(Ride(resolution, 3600, frameTime) < 1.0f, c.triedAgainWithinAMinute) << c.lower;
  }
}

// What an earlier run found holds from the first frame, as if this run had tried: no try
// within minutes, even after the settings change; a try comes again only after that.
TEST(DynamicResolutionTest, ALowerScaleKnownSlowerIsNotTriedAtTheStart) {
  engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
  resolution.PresumeLowerSlower();
  auto frameTime = [](float scale) { return scale >= 1.0f ? 0.008f : 0.012f; };
  EXPECT_FLOAT_EQ(Ride(resolution, 3600, frameTime), 1.0f);
  resolution.Configure({.minimum = 0.7f, .frameBudget = 0.005f});
  EXPECT_FLOAT_EQ(Ride(resolution, 3600, frameTime), 1.0f);
  EXPECT_FALSE(resolution.foundLowerSlower()) << "nothing new to keep";
  EXPECT_LT(Ride(resolution, 30000, frameTime), 1.0f) << "tried again after a long while";
  EXPECT_TRUE(resolution.foundLowerSlower());
}

TEST(DynamicResolutionTest, TheFirstFrameAtALowerScaleDoesNotDecideItsFate) {
  // The first frame after a change makes the scene's buffers (and once, the stretch's
  // shaders): a long frame, though the scale itself is cheap.
  engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
  float previous = 1.0f;
  auto frameTime = [&previous](float scale) {
    const bool first = scale != previous;
    previous = scale;
    if (scale >= 1.0f) return 0.008f;
    return first ? 0.2f : 0.006f;
  };
  Ride(resolution, 200, frameTime);
  EXPECT_FLOAT_EQ(resolution.scale(), 0.7f) << "faster than full scale, so kept";
}

TEST(DynamicResolutionTest, APlainlySlowerLowerScaleIsLeftWithinAFewFrames) {
  engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
  auto frameTime = [](float scale) { return scale >= 1.0f ? 0.008f : 0.016f; };
  int lowerFrames = 0;
  for (int i = 0; i < 600; ++i) {
    resolution.Update(frameTime(resolution.scale()));
    if (resolution.scale() < 1.0f) ++lowerFrames;
  }
  EXPECT_GT(lowerFrames, 0) << "tried once";
  EXPECT_LE(lowerFrames, 5);
}

TEST(DynamicResolutionTest, AKeptLowerScaleIsCheckedAgainstFullScaleAgain) {
  engine::DynamicResolution resolution({.minimum = 0.7f, .frameBudget = 0.005f});
  bool stretchIsDear = false;
  auto frameTime = [&](float scale) {
    if (scale >= 1.0f) return 0.008f;
    return stretchIsDear ? 0.012f : 0.006f;
  };
  Ride(resolution, 200, frameTime);
  EXPECT_FLOAT_EQ(resolution.scale(), 0.7f) << "faster, though still over the budget";
  stretchIsDear = true;  // the machine changed under it
  Ride(resolution, 2000, frameTime);
  EXPECT_FLOAT_EQ(resolution.scale(), 1.0f);
}

TEST(DynamicResolutionTest, HitchesAndNonsenseTimesAreIgnored) {
  engine::DynamicResolution resolution({.frameBudget = 0.005f});
  for (float t : {0.0f, -1.0f, 1.0f, 0.3f}) {
    for (int i = 0; i < 50; ++i) resolution.Update(t);
  }
  EXPECT_FLOAT_EQ(resolution.scale(), 1.0f);
}

}  // namespace
