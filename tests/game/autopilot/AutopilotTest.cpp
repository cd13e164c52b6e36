#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/autopilot/Autopilot.h"

using fallline::Autopilot;

namespace {

constexpr float kMax = 50.0f;
constexpr float kHalfWidth = 34.0f;

// Where a heading (degrees from the fall line, +x positive) takes the rider after `ahead`
// units down the slope.
float XAfter(float heading, float ahead) {
  return std::tan(heading * 0.017453292f) * ahead;
}

TEST(AutopilotHeadingTest, AimsAtTheTargetWithinTheTurnLimitWhenThePathIsClear) {
  const struct {
    glm::vec2 target;
    float heading;
  } cases[] = {{{0, -30}, 0.0f},
               {{10, -10}, 45.0f},
               {{-10, -10}, -45.0f},
               {{40, -5}, kMax},  // too far aside to reach: the sharpest allowed turn
               {{0, 10}, 0.0f}};  // behind: straight on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    EXPECT_NEAR(Autopilot::ChooseHeading({0, 0}, c.target, {}, kMax, kHalfWidth), c.heading, 1e-3f);
  }
}

TEST(AutopilotHeadingTest, SteersAroundAHazardOnThePathAndNotAroundOnesBeside) {
  const std::vector<Autopilot::Hazard> ahead = {{{0.0f, -12.0f}, 0.6f}};
  const float heading = Autopilot::ChooseHeading({0, 0}, {0, -40}, ahead, kMax, kHalfWidth);
  // The chosen line passes the tree with room for the rider and a margin.
  EXPECT_GT(std::abs(XAfter(heading, 12.0f)), 0.6f + 0.8f + 1.2f);
  EXPECT_LT(std::abs(heading), 20.0f);  // and does not turn further than it must

  const std::vector<Autopilot::Hazard> beside = {{{8.0f, -12.0f}, 0.6f}};
  EXPECT_EQ(Autopilot::ChooseHeading({0, 0}, {0, -40}, beside, kMax, kHalfWidth), 0.0f);
}

TEST(AutopilotHeadingTest, AHazardCountsOnlyWithinTheLookAhead) {
  // Beyond the usual look-ahead a tree on the line is no reason to turn; with a longer one
  // (a pilot that steers only a few times a second) it is passed with room.
  const std::vector<Autopilot::Hazard> far = {{{0.0f, -32.0f}, 0.6f}};
  EXPECT_EQ(Autopilot::ChooseHeading({0, 0}, {0, -60}, far, kMax, kHalfWidth), 0.0f);
  const float heading = Autopilot::ChooseHeading({0, 0}, {0, -60}, far, kMax, kHalfWidth, 40.0f);
  EXPECT_GT(std::abs(XAfter(heading, 32.0f)), 0.6f + 0.8f + 1.2f);
}

TEST(AutopilotHeadingTest, KeepsOffTheCourseEdges) {
  // A target past the bank would lead into it; the line stays on the course.
  const float heading = Autopilot::ChooseHeading({30, 0}, {60, -20}, {}, kMax, kHalfWidth);
  EXPECT_LE(30.0f + XAfter(heading, 24.0f), kHalfWidth + 1e-3f);
}

}  // namespace
