/*
 * Checks how a board's size and slide angle become the two edge points and the width that a trail
 * generator draws from. The rig joins a trail, a generator and a mesh in one engine. Init has to
 * run first, as it derives the corners and the diagonal that SetTrailLength then uses to fill the
 * generator's fields. Later tests drive the generator through the trail, covering the landing
 * marker, freezing in a jump and reset, and finally run the trail with no generator set.
 */
#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <ostream>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/DynamicMesh.h"
#include "game/core/fx/SlideTrail.h"
#include "game/core/fx/TrailGenerator.h"

using Kestrel::Core::FX::SlideTrail;
using Kestrel::Core::FX::TrailGenerator;

namespace {

constexpr float kEps = 1e-5f;
constexpr float kFrame = 1.0f / 60.0f;
const float kBoardAngle = 63.43495f;  // atan2(2, 1) in degrees

// Compares with a tolerance because turning points by sine and cosine leaves tiny remainders where
// the expected value is exactly 0.
void ExpectVec(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps);
  EXPECT_NEAR(actual.y, expected.y, kEps);
  EXPECT_NEAR(actual.z, expected.z, kEps);
}

// A 1 x 2 board's outline feeding a generator whose mesh sits at the origin.
struct OutlineRig {
  // The board is attached only once the generator has its mesh, so code that runs on attaching
  // finds the field set. The trail needs its generator before SetTrailLength, which otherwise
  // returns at once.
  OutlineRig() {
    engine::Scene& scene = engine.scene();
    mesh = &scene.Spawn("Trail").AddComponent<engine::DynamicMesh>();
    engine::SceneObject& board = scene.CreateObject("Board");
    generator = &board.AddComponent<TrailGenerator>();
    generator->meshFilter = mesh;
    scene.Attach(board);
    trail = &scene.Spawn("Rider").AddComponent<SlideTrail>();
    trail->_trailGenerator = generator;
    trail->Init({1.0f, 2.0f});
  }

  engine::Engine engine;
  engine::DynamicMesh* mesh = nullptr;
  TrailGenerator* generator = nullptr;
  SlideTrail* trail = nullptr;
};

TEST(SlideTrailTest, InitBuildsTheBoardOutline) {
  OutlineRig rig;
  const SlideTrail& t = *rig.trail;
  EXPECT_FLOAT_EQ(t.boardMinSize(), 1.0f);
  // The maximum is the diagonal, not the longer side: sqrt(1 * 1 + 2 * 2) = 2.23607.
  EXPECT_NEAR(t.boardMaxSize(), 2.23607f, kEps);
  EXPECT_NEAR(t.boardAngle(), kBoardAngle, 1e-4f);
  EXPECT_FLOAT_EQ(t.trailDynamicLength(), 2.0f);
  // Half the size in each direction, clockwise from the top right. The order matters, since the
  // edge cases below refer to corners by index.
  const glm::vec2 corners[] = {{0.5f, 1.0f}, {0.5f, -1.0f}, {-0.5f, -1.0f}, {-0.5f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(t.boardPoints()[i].x, corners[i].x, kEps) << i;
    EXPECT_NEAR(t.boardPoints()[i].y, corners[i].y, kEps) << i;
  }
}

// Both angles are in degrees. The first selects the points on the outline and sets the width; the
// second only turns the chosen points about the origin.
struct EdgeCase {
  const char* name;
  float angle;
  float rotationAngle;
  glm::vec3 left;
  glm::vec3 right;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.name;
}

class SlideTrailEdgeTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(SlideTrailEdgeTest, PlacesTheEdgePointsAndWidth) {
  const EdgeCase& c = GetParam();
  OutlineRig rig;
  rig.trail->SetTrailLength(c.angle, c.rotationAngle);
  ExpectVec(rig.generator->leftPoint, c.left);
  ExpectVec(rig.generator->rightPoint, c.right);
  // Across a 1 x 2 board the diagonal's projection gives the board length over cos(angle).
  const float width = 2.0f / std::cos(c.angle * 0.017453292f);
  // At angle 0 this is 2 / 1 = 2, at half the board angle 2 / 0.8507 = 2.351, and at 60 degrees 2
  // / 0.5 = 4. The width keeps growing after the edge points have settled on the corners.
  EXPECT_NEAR(rig.generator->trailWidth, width, 1e-4f);
  EXPECT_NEAR(rig.trail->trailDynamicLength(), width, 1e-4f);
}

// In HalfBTurned90 the left corner (-0.5, -1) becomes (1, -0.5) by the quarter turn, and the right
// corner (0.5, 1) becomes (-1, 0.5).
INSTANTIATE_TEST_SUITE_P(
    Board1x2, SlideTrailEdgeTest,
    testing::Values(
        // Straight: the middles of the sides at x = -w/2 and x = +w/2.
        EdgeCase{"Straight", 0.0f, 0.0f, {-0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},
        // Halfway to B/2: a quarter of the way from each middle to the corner.
        EdgeCase{"QuarterB", kBoardAngle / 4.0f, 0.0f, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
        // From B/2 on, opposite corners: [2] on the left, [0] on the right.
        EdgeCase{"HalfB", kBoardAngle / 2.0f, 0.0f, {-0.5f, -1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}},
        EdgeCase{"BeyondHalfB", 60.0f, 0.0f, {-0.5f, -1.0f, 0.0f}, {0.5f, 1.0f, 0.0f}},
        // The other way, corners [3] and [1].
        EdgeCase{"MinusHalfB", -kBoardAngle / 2.0f, 0.0f, {-0.5f, 1.0f, 0.0f}, {0.5f, -1.0f, 0.0f}},
        // Turned a quarter: (x, y) -> (-y, x).
        EdgeCase{"StraightTurned90", 0.0f, 90.0f, {0.0f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}},
        EdgeCase{
            "HalfBTurned90", kBoardAngle / 2.0f, 90.0f, {1.0f, -0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST(SlideTrailTest, CreateTrailSetsTheMarkerWithoutAddingUp) {
  OutlineRig rig;
  rig.generator->afterJumpTicks = 1;  // a landing not yet used up
  // The marker is already 1, so a call that added to it would leave 2.
  rig.trail->CreateTrail({0, 0, 0}, true);
  EXPECT_EQ(rig.generator->afterJumpTicks, 1);
  rig.trail->CreateTrail({0, 0, 0}, false);
  EXPECT_EQ(rig.generator->afterJumpTicks, 0);
  rig.trail->CreateTrail({0, 0, 0}, true);
  EXPECT_EQ(rig.generator->afterJumpTicks, 1);
}

TEST(SlideTrailTest, ResetEmptiesTheRibbonAndIsJumpingFreezesIt) {
  OutlineRig rig;
  rig.trail->SetTrailLength(0.0f, 0.0f);
  engine::Transform& board = rig.generator->transform();
  // Three frames give two pairs, at y = -2 and y = -3, with two vertices each.
  for (int i = 1; i <= 3; ++i) {
    board.SetPosition({0, -static_cast<float>(i), 0});
    rig.engine.Tick(kFrame);
  }
  ASSERT_EQ(rig.generator->vertices().size(), 4u);  // the first frame only records
  ExpectVec(rig.generator->vertices()[0], {-0.5f, -2.0f, 0.0f});

  rig.trail->SetIsJumping(true);
  // A move of 7 units would lay a pair if the generator were not frozen, so the unchanged count
  // proves the flag works.
  board.SetPosition({0, -10, 0});
  rig.engine.Tick(kFrame);
  EXPECT_EQ(rig.generator->vertices().size(), 4u);
  rig.trail->SetIsJumping(false);

  rig.trail->Reset();
  EXPECT_TRUE(rig.generator->enabled());
  EXPECT_TRUE(rig.generator->vertices().empty());
  EXPECT_EQ(rig.generator->segments(), 0);
  // No frame has run since Reset, so the mesh was emptied by Reset itself and not by a later
  // update.
  EXPECT_TRUE(rig.mesh->vertices().empty());
  EXPECT_TRUE(rig.mesh->triangles().empty());
}

TEST(SlideTrailTest, WithoutAGeneratorTheOperationsDoNothing) {
  engine::Engine engine;
  auto& trail = engine.scene().Spawn("Rider").AddComponent<SlideTrail>();
  trail.Init({1.0f, 2.0f});
  trail.SetTrailLength(20.0f, 45.0f);
  trail.CreateTrail({0, 0, 0}, true);
  trail.SetIsJumping(true);
  trail.Reset();
  // Had the angle of 20 degrees been applied, the length would be 2 / cos(20) = 2.128. The 2 comes
  // from Init, which works without a generator.
  EXPECT_FLOAT_EQ(trail.trailDynamicLength(), 2.0f);  // SetTrailLength returned at once
  EXPECT_EQ(trail.CheckContent(), "");
}

}  // namespace
