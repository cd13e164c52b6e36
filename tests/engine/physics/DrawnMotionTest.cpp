// What the physics moves is drawn between its poses at the last two steps, so that drawn
// motion follows the frames' time while the simulation keeps its fixed steps.
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using engine::SceneObject;
using physics_testing::PhysicsTest;

constexpr float kSpeed = 20.0f;  // world units / s along -y, as a rider down the course

class DrawnMotionTest : public PhysicsTest {
 protected:
  // A ball gliding at kSpeed with nothing in its way, and a part riding on it.
  SceneObject& Glider() {
    SceneObject& ball = Ball("Ball", glm::vec3(0.0f));
    Body(ball).SetUseGravity(false);
    Make("Board", glm::vec3(0.0f, 0.0f, -0.5f), &ball);
    Live(ball);
    Body(ball).SetVelocity(glm::vec3(0.0f, -kSpeed, 0.0f));
    return ball;
  }
  static const engine::Transform& Part(SceneObject& ball) {
    return ball.children().front()->transform();
  }
};

struct FrameRate {
  int fps;
  int stalls;  // frames of a second in which no step runs
};

class DrawnMotionAtFrameRate : public DrawnMotionTest,
                               public testing::WithParamInterface<FrameRate> {};

TEST_P(DrawnMotionAtFrameRate, DrawnMotionAdvancesEvenlyEveryFrameWhileThePoseMovesInSteps) {
  const FrameRate rate = GetParam();
  SceneObject& ball = Glider();
  const float frame = 1.0f / static_cast<float>(rate.fps);
  // From the second step on the drawn pose has two steps to be drawn between.
  for (int i = 0; static_cast<float>(i) * frame < 3.0f * kStep; ++i) engine.Tick(frame);
  float drawn = ball.transform().drawnPosition().y;
  float pose = ball.transform().position().y;
  int stalls = 0;
  for (int i = 0; i < rate.fps; ++i) {
    engine.Tick(frame);
    const float nextDrawn = ball.transform().drawnPosition().y;
    const float nextPose = ball.transform().position().y;
    EXPECT_NEAR(drawn - nextDrawn, kSpeed * frame, 2e-4f) << "frame " << i;
    if (nextPose == pose) ++stalls;
    // Drawn behind the pose by less than a step.
    EXPECT_GE(nextDrawn - nextPose, -1e-5f);
    EXPECT_LE(nextDrawn - nextPose, kSpeed * kStep + 1e-4f);
    // What rides on the body is drawn with it.
    const glm::vec3 part = Part(ball).drawnPosition();
    EXPECT_NEAR(part.y, nextDrawn, 1e-5f);
    EXPECT_NEAR(part.z, -0.5f, 1e-5f);
    drawn = nextDrawn;
    pose = nextPose;
  }
  EXPECT_NEAR(stalls, rate.stalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, DrawnMotionAtFrameRate,
                         testing::Values(FrameRate{3, 0}, FrameRate{30, 0}, FrameRate{60, 10},
                                         FrameRate{144, 94}, FrameRate{1000, 950}));

// A reset, a retry or a teleport: through the body, or by moving its object.
class DrawnJumpTest : public DrawnMotionTest, public testing::WithParamInterface<bool> {};

TEST_P(DrawnJumpTest, AJumpInPlaceIsDrawnAtOnce) {
  const glm::vec3 start(4.0f, 100.0f, 0.0f);
  SceneObject& ball = Glider();
  for (int i = 0; i < 10; ++i) engine.Tick(1.0f / 60.0f);
  ASSERT_NE(ball.transform().drawnPosition().y, ball.transform().position().y);

  if (GetParam()) {
    Body(ball).SetPosition(start);
  } else {
    ball.transform().SetPosition(start);
  }
  EXPECT_EQ(ball.transform().drawnPosition(), start);
  // Also in the frames before the next step (a paused game), and from there after it.
  engine.time().SetTimeScale(0.0f);
  engine.Tick(1.0f / 60.0f);
  EXPECT_EQ(ball.transform().drawnPosition(), start);
  EXPECT_EQ(Part(ball).drawnPosition(), start + glm::vec3(0.0f, 0.0f, -0.5f));
  engine.time().SetTimeScale(1.0f);
  for (int i = 0; i < 3; ++i) {
    engine.Tick(1.0f / 60.0f);
    const float behind = ball.transform().drawnPosition().y - ball.transform().position().y;
    EXPECT_LE(ball.transform().drawnPosition().y, start.y);
    EXPECT_GE(behind, -1e-5f);
    EXPECT_LE(behind, kSpeed * kStep + 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, DrawnJumpTest, testing::Bool());

TEST_F(DrawnMotionTest, PausedNothingMovesAndAStoppedBodyIsDrawnWhereItIs) {
  SceneObject& ball = Glider();
  for (int i = 0; i < 7; ++i) engine.Tick(1.0f / 60.0f);
  const glm::vec3 drawn = ball.transform().drawnPosition();
  engine.time().SetTimeScale(0.0f);
  for (int i = 0; i < 5; ++i) {
    engine.Tick(1.0f / 60.0f);
    EXPECT_EQ(ball.transform().drawnPosition(), drawn);
  }
  engine.time().SetTimeScale(1.0f);
  Body(ball).SetVelocity(glm::vec3(0.0f));
  for (int i = 0; i < 4; ++i) engine.Tick(1.0f / 60.0f);
  EXPECT_FALSE(ball.transform().hasDrawnPose());
  EXPECT_EQ(ball.transform().drawnPosition(), ball.transform().position());
}

}  // namespace
