/*
 * Drives the checkpoint pointer screen through a real engine scene and checks which pointers are
 * on and where they sit. Rig builds the scene and ticks once, so each test that uses it starts
 * with a finished pool. A test then adds targets, calls ShowPointers with a rider position and
 * reads back the target list and the pool. Targets that are passed or destroyed leave empty
 * entries in that list, so its size and the number of lit pointers are checked separately. The
 * angle calculation is static and is tested without a scene.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <iterator>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "game/core/data/PlayerData.h"
#include "game/core/ui/CheckpointScreen_v2.h"
#include "tests/game/support/CodeTemplate.h"

using Kestrel::Core::Data::PlayerData;
using Kestrel::Core::UI::CheckpointScreen_v2;

namespace {

// Absolute tolerance, used both for vector components and for angles in degrees. At 180 a float
// still resolves steps of about 0.000015, so the bound is not too tight there.
constexpr float kEps = 1e-4f;

// A ring holding a pointer parent with the scene's pointer, and the screen on the ring.
// The pool is built by the first tick, as in a running scene.
struct Rig {
  // The pointer count is a constructor argument because the pool is built by the tick at the end
  // of this constructor. Changing it in data afterwards would come too late, while the remove
  // angle can still be changed, since it takes effect in ShowPointers.
  explicit Rig(float maxCount) {
    data.checkpointPointerMaxCount = maxCount;
    data.checkpointPointerDistance = 2.0f;
    data.checkpointPointerRemoveAngle = 170.0f;
    data.checkpointDetectionMinRange = 2.0f;
    data.checkpointDetectionMaxRange = 10.0f;
    data.checkpointPointerMinScale = 0.4f;
    data.checkpointPointerMaxScale = 1.2f;

    engine::Scene& scene = engine.scene();
    ring = &scene.Spawn("Ring");
    pointerParent = &scene.Spawn("Pointers", ring);
    engine::SceneObject& source = pointerTemplate.Build(scene, pointerParent);
    scene.Attach(source);
    screen = &ring->AddComponent<CheckpointScreen_v2>();
    screen->pointer = source.GetComponent<engine::UiImage>();
    screen->pointerTemplate = &pointerTemplate;
    screen->playerData = &data;
    // Has to come last: the screen needs its image, template and player data in place before the
    // pool is built from them.
    engine.Tick(0.02f);
  }

  // The scene owns the object; the returned pointer is good only until that object is destroyed.
  engine::Transform* Target(const glm::vec3& position) {
    engine::SceneObject& object = engine.scene().Spawn("Checkpoint");
    object.transform().SetPosition(position);
    return &object.transform();
  }

  // Which pool pointers are on, in pool order.
  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (const auto& image : screen->pointers()) shown.push_back(image->object().activeSelf());
    return shown;
  }

  // The index is not checked, so it must be below the pool size. It counts pool pointers, not
  // target entries, and the two drift apart as soon as the list holds an empty entry.
  const engine::Transform& PointerTransform(size_t i) const {
    return screen->pointers()[i]->object().transform();
  }

  // Declared ahead of the engine like the data below. Members are destroyed in reverse order, so
  // the template outlives the screen that holds its address.
  testing_support::CodeTemplate pointerTemplate{
      [](engine::Scene& scene, engine::SceneObject* parent) -> engine::SceneObject& {
        engine::SceneObject& object = scene.CreateObject("Pointer", parent);
        object.AddComponent<engine::UiImage>();
        return object;
      }};
  PlayerData data;  // outlives the engine and the screen that reads it
  engine::Engine engine;
  engine::SceneObject* ring = nullptr;
  engine::SceneObject* pointerParent = nullptr;
  CheckpointScreen_v2* screen = nullptr;
};

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps);
  EXPECT_NEAR(actual.y, expected.y, kEps);
  EXPECT_NEAR(actual.z, expected.z, kEps);
}

TEST(CheckpointScreenTest, PoolHoldsTheMaxCountRoundedUpUnderTheTemplatesParent) {
  struct Case {
    float maxCount;
    size_t pool;
  };
  // The count is a float, so a fraction is possible: 2.5 must give 3 pointers, while 3.0 must stay
  // at 3 and 0 must give an empty pool.
  for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 1}, Case{2.5f, 3}, Case{3.0f, 3}}) {
    SCOPED_TRACE(c.maxCount);
    Rig rig(c.maxCount);
    rig.engine.Tick(0.02f);
    rig.screen->Init();  // only the first call builds
    ASSERT_EQ(rig.screen->pointers().size(), c.pool);
    for (const auto& image : rig.screen->pointers()) {
      ASSERT_TRUE(image);
      EXPECT_EQ(image->object().parent(), rig.pointerParent);
      EXPECT_NE(image.get(), rig.screen->pointer.get());
    }
    EXPECT_FALSE(rig.screen->pointer->object().activeSelf());
  }
}

TEST(CheckpointScreenTest, TargetsKeepDuplicatesAndEmptyEntriesAndRemoveTheFirstMatch) {
  Rig rig(5);
  engine::Transform* a = rig.Target({0, -5, 0});
  engine::Transform* b = rig.Target({1, -5, 0});
  engine::Transform* never = rig.Target({2, -5, 0});
  rig.screen->AddTarget(a);
  rig.screen->AddTarget(nullptr);  // the rider's detect call after a pick-up
  rig.screen->AddTarget(a);
  rig.screen->AddTarget(b);

  rig.screen->RemoveTarget(a);
  rig.screen->RemoveTarget(never);
  // A reference to the screen's own list, not a copy, so the size check at the end of the test
  // sees the later removal.
  const auto& targets = rig.screen->targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_FALSE(targets[0]);
  EXPECT_EQ(targets[1].get(), &a->object());
  EXPECT_EQ(targets[2].get(), &b->object());

  rig.screen->ShowPointers({0, 0, 0});
  // Three entries remain but one is empty, so two of the five pointers are on. The empty entry
  // uses up no pointer.
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, true, false, false, false}));
  // The second copy of `a` is the one left: its pointer comes first.
  ExpectVec(rig.PointerTransform(0).localPosition(), {0, 2, 0});

  rig.screen->RemoveTarget(nullptr);  // null matches the empty entry
  EXPECT_EQ(targets.size(), 2u);
}

TEST(CheckpointScreenTest, PassingAngleIsMeasuredFromStraightDownTheCourse) {
  struct Case {
    glm::vec3 target;  // the rider stands at (1, 2, 7)
    float angle;
  };
  const Case cases[] = {
      {{1, -3, 0}, 0.0f},   // straight towards -y
      {{1, 9, 7}, 180.0f},  // straight towards +y
      {{-2, 2, 7}, 90.0f},  // level in y, to the rider's -x side
      {{4, 2, 7}, -90.0f},  // level in y, to the rider's +x side
      {{0, 1, 50}, 45.0f},  // height plays no part
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y);
    // The expected values fit atan2 of the x and y differences, rider minus target. For the target
    // (-2, 2, 7) the differences are 3 and 0, giving 90; for (0, 1, 50) they are 1 and 1, giving
    // 45 whatever the height.
    EXPECT_NEAR(CheckpointScreen_v2::CalculateAngle({1, 2, 7}, c.target), c.angle, kEps);
  }
}

TEST(CheckpointScreenTest, PassedTargetsAreEmptiedAndStayUntilReset) {
  Rig rig(4);
  // Narrowed from the rig's 170 so that a target level with the rider lies exactly on the limit.
  // The size of the angle counts, not its sign: -90 is dropped, and about -89.05 is kept.
  rig.data.checkpointPointerRemoveAngle = 90.0f;
  engine::Transform* ahead = rig.Target({0, -5, 0});
  engine::Transform* level = rig.Target({3, 0, 0});             // exactly -90: dropped
  engine::Transform* nearlyLevel = rig.Target({3, -0.05f, 0});  // just under 90: kept
  engine::Transform* behind = rig.Target({0, 5, 0});
  for (engine::Transform* t : {ahead, level, nearlyLevel, behind}) rig.screen->AddTarget(t);

  rig.screen->ShowPointers({0, 0, 0});
  const auto& targets = rig.screen->targets();
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_TRUE(targets[0]);
  EXPECT_FALSE(targets[1]);
  EXPECT_TRUE(targets[2]);
  EXPECT_FALSE(targets[3]);
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, true, false, false}));

  // The emptied entry is not found again; it stays.
  rig.screen->RemoveTarget(level);
  EXPECT_EQ(targets.size(), 4u);

  // Detected again while still passed: appended anew and dropped by the next frame.
  rig.screen->AddTarget(level);
  rig.screen->ShowPointers({0, 0, 0});
  ASSERT_EQ(targets.size(), 5u);
  EXPECT_FALSE(targets[4]);
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, true, false, false}));

  // A dropped entry does not come back when the rider moves so the target is ahead again.
  rig.screen->ShowPointers({0, 20, 0});
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, true, false, false}));
}

TEST(CheckpointScreenTest, LaysPointersOutByDirectionAndDistance) {
  struct Case {
    const char* name;
    glm::vec3 offset;  // target minus rider
    glm::vec3 position;
    float length;  // y scale
  };
  // Distance 2, ranges 2..10, scales 0.4..1.2.
  const Case cases[] = {
      {"at the minimum range", {0, -2, 0}, {0, 2, 0}, 1.2f},
      {"at the maximum range", {0, -10, 0}, {0, 2, 0}, 0.4f},
      {"between, to the side", {3, -4, 0}, {-1.2f, 1.6f, 0}, 0.9f},
      {"ahead of the rider in y", {-4, 3, 0}, {1.6f, -1.2f, 0}, 0.9f},
      {"below the rider", {0, -3, -4}, {0, 1.2f, 1.6f}, 0.9f},
      {"nearer than the minimum", {0, -1, 0}, {0, 2, 0}, 1.3f},
      {"beyond the maximum", {0, -12, 0}, {0, 2, 0}, 0.2f},
  };
  constexpr size_t kCount = std::size(cases);
  // One pointer per case, and no case reaches the 170 degree limit (the widest is about 127), so
  // pool index i belongs to case i.
  Rig rig(kCount);
  // Away from the origin, so a layout that used the target's own position instead of its offset
  // from the rider would fail.
  const glm::vec3 rider{5, -7, 3};
  for (const Case& c : cases) rig.screen->AddTarget(rig.Target(rider + c.offset));

  rig.screen->ShowPointers(rider);
  for (size_t i = 0; i < kCount; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const engine::Transform& placed = rig.PointerTransform(i);
    EXPECT_TRUE(placed.object().activeSelf());
    // The pointer sits on the side away from the target: offset (3, -4, 0) has length 5, so its
    // reversed direction (-0.6, 0.8, 0) times the distance 2 gives (-1.2, 1.6, 0).
    ExpectVec(placed.localPosition(), c.position);
    // Length falls linearly from 1.2 at range 2 to 0.4 at range 10 and is not clamped. At distance
    // 5 it is 1.2 - 3/8 * 0.8 = 0.9, at 1 it grows to 1.3 and at 12 it shrinks to 0.2. Height
    // counts towards the distance, though not towards the rotation.
    ExpectVec(placed.localScale(), {0.5f, c.length, 0.0f});
    // The pointer's length axis turns towards the target within the course plane.
    const glm::vec3 flat = glm::normalize(glm::vec3(c.offset.x, c.offset.y, 0.0f));
    ExpectVec(placed.localRotation() * glm::vec3(0, 1, 0), flat);
  }
}

TEST(CheckpointScreenTest, PoolServesTheFirstNonEmptyEntriesInDetectionOrder) {
  Rig rig(3);
  engine::Transform* a = rig.Target({-1, -5, 0});
  engine::Transform* b = rig.Target({0, -5, 0});
  engine::Transform* passed = rig.Target({0, 5, 0});
  engine::Transform* c = rig.Target({1, -5, 0});
  engine::Transform* d = rig.Target({2, -5, 0});
  // The cast is needed because a braced list in a range-for must deduce a single element type, and
  // a bare nullptr has its own.
  for (engine::Transform* t : {a, static_cast<engine::Transform*>(nullptr), b, passed, c, d})
    rig.screen->AddTarget(t);

  const glm::vec3 rider{0, 0, 0};
  auto expectPointsAt = [&](size_t i, engine::Transform* target) {
    const glm::vec3 n = glm::normalize(rider - target->position());
    ExpectVec(rig.PointerTransform(i).localPosition(), n * 2.0f);
  };
  rig.screen->ShowPointers(rider);
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, true, true}));
  expectPointsAt(0, a);
  expectPointsAt(1, b);
  // The null entry and the passed target, at 180 degrees, are skipped, so c gets the third pointer
  // and d has to wait for a free one.
  expectPointsAt(2, c);

  // With fewer targets than pointers the spare ones go off.
  rig.screen->RemoveTarget(a);
  rig.screen->RemoveTarget(b);
  rig.screen->ShowPointers(rider);
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, true, false}));
  expectPointsAt(0, c);
  expectPointsAt(1, d);
}

TEST(CheckpointScreenTest, ResetSwitchesEveryPointerOffUntilTheNextDetection) {
  Rig rig(3);
  engine::Transform* a = rig.Target({0, -5, 0});
  rig.screen->AddTarget(a);
  rig.screen->AddTarget(rig.Target({1, -5, 0}));
  rig.screen->ShowPointers({0, 0, 0});
  ASSERT_EQ(rig.Shown(), (std::vector<bool>{true, true, false}));

  rig.screen->Reset();
  EXPECT_TRUE(rig.screen->targets().empty());
  // Checked before the next ShowPointers, so Reset itself must switch the pointers off. The pool
  // keeps its three pointers for reuse.
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{false, false, false}));
  rig.screen->ShowPointers({0, 0, 0});
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{false, false, false}));

  rig.screen->AddTarget(a);
  rig.screen->ShowPointers({0, 0, 0});
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, false, false}));
}

TEST(CheckpointScreenTest, DestroyedCheckpointReadsAsAnEmptyEntry) {
  Rig rig(2);
  engine::Transform* gone = rig.Target({0, -5, 0});
  engine::Transform* kept = rig.Target({3, -4, 0});
  rig.screen->AddTarget(gone);
  rig.screen->AddTarget(kept);
  rig.engine.scene().Destroy(gone->object());
  rig.engine.scene().DestroyMarked();

  rig.screen->ShowPointers({0, 0, 0});
  EXPECT_EQ(rig.Shown(), (std::vector<bool>{true, false}));
  // This is the place for the kept target at (3, -4, 0). A pointer still following the destroyed
  // one would sit at (0, 2, 0).
  ExpectVec(rig.PointerTransform(0).localPosition(), {-1.2f, 1.6f, 0});
}

}  // namespace
