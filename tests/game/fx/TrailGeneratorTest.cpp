#include <gtest/gtest.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/DynamicMesh.h"
#include "game/core/fx/TrailGenerator.h"

using Kestrel::Core::FX::TrailGenerator;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A board object carrying the generator and a display object at the origin with the mesh.
// The board runs down -Y; with minDistance 1 and whole-unit moves every distance is exact.
struct TrailRig {
  explicit TrailRig(int32_t maxSegments = 50) {
    engine::Scene& scene = engine.scene();
    mesh = &scene.Spawn("Trail").AddComponent<engine::DynamicMesh>();
    board = &scene.CreateObject("Board");
    generator = &board->AddComponent<TrailGenerator>();
    generator->meshFilter = mesh;
    generator->minDistance = 1.0f;
    generator->maxSegmentsCount = maxSegments;
    generator->textureTilingMultiplier = 3.0f;
    generator->leftPoint = {-0.5f, 0.0f, 0.0f};
    generator->rightPoint = {0.5f, 0.0f, 0.0f};
    scene.Attach(*board);
    engine.Tick(kFrame);  // the first frame only records the position
  }

  void MoveTo(const glm::vec3& position) {
    board->transform().SetPosition(position);
    engine.Tick(kFrame);
  }
  // One frame per pair: each moves a whole minDistance further down the course.
  void LayPairs(int count) {
    for (int i = 0; i < count; ++i) MoveTo(board->transform().position() + glm::vec3(0, -1, 0));
  }
  size_t pairs() const { return generator->vertices().size() / 2; }

  engine::Engine engine;
  engine::DynamicMesh* mesh = nullptr;
  engine::SceneObject* board = nullptr;
  TrailGenerator* generator = nullptr;
};

// The quad joining the pair whose left vertex is `base` to the next pair.
std::vector<int32_t> Quad(int32_t base, bool reversed = false) {
  const auto& pattern =
      reversed ? TrailGenerator::trisPatternReversed : TrailGenerator::trisPattern;
  std::vector<int32_t> quad;
  for (int32_t index : pattern) quad.push_back(index + base);
  return quad;
}

std::vector<int32_t> LastQuad(const TrailGenerator& generator) {
  const std::vector<int32_t>& t = generator.triangles();
  return t.size() < 6 ? std::vector<int32_t>{} : std::vector<int32_t>(t.end() - 6, t.end());
}

TEST(TrailGeneratorTest, NothingIsLaidOnTheFirstFrameOrBelowMinDistance) {
  engine::Engine engine;
  auto& mesh = engine.scene().Spawn("Trail").AddComponent<engine::DynamicMesh>();
  engine::SceneObject& board = engine.scene().CreateObject("Board");
  auto& generator = board.AddComponent<TrailGenerator>();  // minDistance 0.1
  generator.meshFilter = &mesh;
  engine.scene().Attach(board);
  ASSERT_EQ(generator.lastCenterPosition(), glm::vec3(0.0f));

  // Far from where creation put lastCenterPosition, but there is no last frame yet.
  board.transform().SetPosition({0, -5, 0});
  engine.Tick(kFrame);
  EXPECT_TRUE(generator.vertices().empty());
  EXPECT_EQ(generator.lastCenterPosition(), glm::vec3(0.0f));
  EXPECT_EQ(generator.positionLastFrame(), glm::vec3(0, -5, 0));

  board.transform().SetPosition({0, -0.05f, 0});
  engine.Tick(kFrame);
  ASSERT_EQ(generator.vertices().size(), 2u);
  const glm::vec3 laid = *generator.lastCenterPosition();

  // Small steps that stay within 0.1 of the pair in total.
  const uint64_t version = mesh.version();
  for (const float y : {-0.06f, -0.08f, -0.1f, -0.12f}) {
    board.transform().SetPosition({0, y, 0});
    engine.Tick(kFrame);
  }
  EXPECT_EQ(generator.vertices().size(), 2u);
  EXPECT_EQ(mesh.version(), version);  // not rewritten
  EXPECT_EQ(generator.lastCenterPosition(), laid);
  EXPECT_EQ(generator.positionLastFrame(), glm::vec3(0, -0.12f, 0));
}

TEST(TrailGeneratorTest, PairsAreLaidWhereTheBoardIsDrawnSoTheRibbonEndsAtIt) {
  TrailRig rig;
  rig.LayPairs(2);
  // A board moved by the physics is drawn up to a step behind its pose.
  rig.board->transform().SetPosition({0, -5, 0});
  rig.board->transform().SetDrawnPosition({0, -4.25f, 0});
  rig.engine.Tick(kFrame);
  ASSERT_EQ(rig.pairs(), 3u);
  EXPECT_EQ(rig.generator->vertices()[4], glm::vec3(-0.5f, -4.25f, 0));
  EXPECT_EQ(rig.generator->vertices()[5], glm::vec3(0.5f, -4.25f, 0));
}

TEST(TrailGeneratorTest, SlowMovementLaysAPairEveryMinDistanceFromTheLast) {
  TrailRig rig;
  const float steps[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f};
  std::vector<float> laidAt;
  for (const float y : steps) {
    const size_t before = rig.pairs();
    rig.MoveTo({0, -y, 0});
    if (rig.pairs() > before) laidAt.push_back(y);
  }
  EXPECT_EQ(laidAt, (std::vector<float>{1.0f, 2.0f, 3.0f}));

  const TrailGenerator& g = *rig.generator;
  EXPECT_EQ(g.vertices(), (std::vector<glm::vec3>{{-0.5f, -1, 0},
                                                  {0.5f, -1, 0},
                                                  {-0.5f, -2, 0},
                                                  {0.5f, -2, 0},
                                                  {-0.5f, -3, 0},
                                                  {0.5f, -3, 0}}));
  EXPECT_EQ(g.normals(), std::vector<glm::vec3>(6, glm::vec3(0, 1, 0)));  // the object's up
  EXPECT_EQ(g.uv(), (std::vector<glm::vec2>{{0, 0}, {3, 0}, {0, 0}, {3, 0}, {0, 0}, {3, 0}}));
  std::vector<int32_t> expected = Quad(0);
  const std::vector<int32_t> second = Quad(2);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(g.triangles(), expected);
  EXPECT_EQ(g.segments(), 2);

  // The mesh holds what the generator built.
  EXPECT_EQ(rig.mesh->vertices(), g.vertices());
  EXPECT_EQ(rig.mesh->triangles(), g.triangles());
  EXPECT_EQ(rig.mesh->normals(), g.normals());
  EXPECT_EQ(rig.mesh->uvs(), g.uv());
  EXPECT_EQ(rig.mesh->bounds().center, glm::vec3(0, -2, 0));

  // The reversed pattern takes the other diagonal.
  rig.generator->isReversed = true;
  rig.LayPairs(1);
  EXPECT_EQ(LastQuad(g), Quad(4, true));
}

TEST(TrailGeneratorTest, AFullMinDistanceInOneFrameLaysWhateverTheDistanceFromTheLastPair) {
  TrailRig rig;
  rig.MoveTo({0, -1, 0});
  ASSERT_EQ(rig.pairs(), 1u);
  rig.MoveTo({0, -1.5f, 0});
  ASSERT_EQ(rig.pairs(), 1u);
  rig.MoveTo({0, -0.5f, 0});  // 0.5 from the last pair, but 1 since the last frame
  EXPECT_EQ(rig.pairs(), 2u);
  EXPECT_EQ(rig.generator->lastCenterPosition(), glm::vec3(0, -0.5f, 0));
}

TEST(TrailGeneratorTest, RestartEmptiesTheRibbonAndTheFirstPairsAfterItStayUnjoined) {
  TrailRig rig;
  rig.LayPairs(4);
  ASSERT_EQ(rig.generator->segments(), 3);
  const glm::vec3 lastLaid = *rig.generator->lastCenterPosition();

  rig.generator->afterJumpTicks = 1;  // a landing not yet used up
  rig.generator->SetEnabled(false);
  rig.generator->SetEnabled(true);
  EXPECT_TRUE(rig.generator->vertices().empty());
  EXPECT_TRUE(rig.generator->triangles().empty());
  EXPECT_TRUE(rig.generator->normals().empty());
  EXPECT_TRUE(rig.generator->uv().empty());
  EXPECT_EQ(rig.generator->segments(), 0);
  EXPECT_TRUE(rig.mesh->vertices().empty());
  EXPECT_TRUE(rig.mesh->triangles().empty());
  EXPECT_EQ(rig.generator->lastCenterPosition(), lastLaid);

  // Back at the start: laid at once, and the pair has nothing to join, so the marker waits.
  rig.MoveTo({0, 0, 0});
  EXPECT_EQ(rig.pairs(), 1u);
  EXPECT_EQ(rig.generator->segments(), 0);
  EXPECT_EQ(rig.generator->afterJumpTicks, 1);

  rig.LayPairs(1);  // uses the marker up: a new strip
  EXPECT_EQ(rig.pairs(), 2u);
  EXPECT_EQ(rig.generator->segments(), 0);
  EXPECT_EQ(rig.generator->afterJumpTicks, 0);

  rig.LayPairs(1);
  EXPECT_EQ(rig.generator->triangles(), Quad(2));
  EXPECT_EQ(rig.generator->segments(), 1);
}

TEST(TrailGeneratorTest, ALandingLeavesAGapAndJoinsThePairsAfterIt) {
  TrailRig rig;
  rig.LayPairs(2);
  ASSERT_EQ(rig.generator->segments(), 1);
  const glm::vec3 takeOff = rig.board->transform().position();

  rig.generator->isJumping = true;
  for (int i = 0; i < 5; ++i) rig.LayPairs(1);
  EXPECT_EQ(rig.pairs(), 2u);  // frozen in the air
  EXPECT_EQ(rig.generator->positionLastFrame(), takeOff);

  // The landing frame lays at once: the jump covered more than minDistance.
  rig.generator->isJumping = false;
  rig.generator->afterJumpTicks = 1;
  rig.MoveTo(rig.board->transform().position() + glm::vec3(0, -0.25f, 0));
  EXPECT_EQ(rig.pairs(), 3u);
  EXPECT_EQ(rig.generator->segments(), 1);  // no quad back to the take-off pair
  EXPECT_EQ(rig.generator->afterJumpTicks, 0);

  rig.LayPairs(1);
  EXPECT_EQ(rig.generator->segments(), 2);
  EXPECT_EQ(LastQuad(*rig.generator), Quad(4));
}

TEST(TrailGeneratorTest, KeepsMaxSegmentsQuadsDroppingTheOldestPair) {
  TrailRig rig(50);
  rig.LayPairs(51);  // 50 quads
  ASSERT_EQ(rig.generator->segments(), 50);
  ASSERT_EQ(rig.pairs(), 51u);

  for (int laid = 52; laid <= 60; ++laid) {
    rig.LayPairs(1);
    const TrailGenerator& g = *rig.generator;
    ASSERT_EQ(g.segments(), 50) << laid;
    ASSERT_EQ(g.triangles().size(), 300u);
    ASSERT_EQ(rig.pairs(), 51u);
    ASSERT_EQ(g.normals().size(), 102u);
    ASSERT_EQ(g.uv().size(), 102u);
    // The oldest kept pair is the one laid (laid - 50)th, at y = -(laid - 50).
    EXPECT_EQ(g.vertices().front(), glm::vec3(-0.5f, static_cast<float>(50 - laid), 0.0f)) << laid;
  }
  std::vector<int32_t> expected;
  for (int32_t q = 0; q < 50; ++q) {
    const std::vector<int32_t> quad = Quad(2 * q);
    expected.insert(expected.end(), quad.begin(), quad.end());
  }
  EXPECT_EQ(rig.generator->triangles(), expected);
  EXPECT_EQ(rig.mesh->triangles(), expected);
  for (const engine::LogLine& line : rig.engine.log().Lines())
    EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

TEST(TrailGeneratorTest, NeverTrimsTheOnlyQuad) {
  TrailRig rig(0);
  rig.LayPairs(2);
  EXPECT_EQ(rig.generator->segments(), 1);  // above the limit, but 6 entries are kept
  EXPECT_EQ(rig.generator->triangles(), Quad(0));
  for (int i = 0; i < 5; ++i) {
    rig.LayPairs(1);
    EXPECT_EQ(rig.generator->segments(), 1);
    EXPECT_EQ(rig.generator->triangles(), Quad(0));
    EXPECT_EQ(rig.pairs(), 2u);
  }
  EXPECT_EQ(rig.generator->vertices().front(), glm::vec3(-0.5f, -6, 0));
}

class TrailGeneratorTrimTest : public testing::TestWithParam<int32_t> {};

// Landings every few pairs push unjoined pairs through the tail; every array stays
// consistent and every index stays inside the vertices.
TEST_P(TrailGeneratorTrimTest, IndicesStayInRangeWhenLandingGapsPassTheTail) {
  const int32_t maxSegments = GetParam();
  TrailRig rig(maxSegments);
  int32_t landings = 0;
  for (int pair = 1; pair <= 40; ++pair) {
    if (pair % 4 == 0 || pair % 7 == 0) rig.generator->afterJumpTicks = 1;
    const bool landing = rig.generator->afterJumpTicks == 1 && pair > 1;
    rig.LayPairs(1);
    if (landing) ++landings;

    const TrailGenerator& g = *rig.generator;
    const size_t count = g.vertices().size();
    ASSERT_EQ(count % 2, 0u);
    ASSERT_EQ(g.normals().size(), count);
    ASSERT_EQ(g.uv().size(), count);
    ASSERT_EQ(g.triangles().size(), 6u * static_cast<size_t>(g.segments())) << pair;
    ASSERT_LE(g.segments(), std::max(maxSegments, 1)) << pair;
    for (int32_t index : g.triangles()) {
      ASSERT_GE(index, 0) << pair;
      ASSERT_LT(index, static_cast<int32_t>(count)) << pair;
    }
    // Each strip but the first starts with an unjoined pair, and trims drop a pair and a
    // quad together.
    ASSERT_EQ(static_cast<int32_t>(count / 2), g.segments() + 1 + landings) << pair;
    ASSERT_EQ(rig.mesh->triangles(), g.triangles());
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, TrailGeneratorTrimTest, testing::Values(0, 1, 3, 10));

}  // namespace
