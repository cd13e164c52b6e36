#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/ChasingText.h"
#include "game/core/entities/DeathObject.h"
#include "game/core/entities/DestroyableObject.h"
#include "game/core/entities/DestroyableObjectDetector.h"
#include "game/core/entities/DestroyableObjectPart.h"
#include "game/core/entities/FinishObject.h"
#include "game/core/entities/Player.h"
#include "game/core/entities/PlayerCollider.h"
#include "game/core/entities/Ridge.h"
#include "game/core/sound/PlayRandomSound.h"
#include "tests/engine/physics/PhysicsFixture.h"
#include "tests/game/support/GameFixtures.h"

using namespace Kestrel::Core::Entities;
using Kestrel::Core::Data::GameCostants;
using Kestrel::Core::Data::PlayerData;
using Kestrel::Core::Data::RandomSound;
using Kestrel::Core::Sound::PlayRandomSound;

namespace {

constexpr const char* kTag = GameCostants::playerTag.data();

// Riders in a world without gravity or drag whose velocity steps keep the velocity they are
// given (no acceleration), so that each rider glides down its own lane at a set speed.
class CourseTriggersTest : public physics_testing::PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    data.maxSpeed = 20.0f;
    data.maxAngle = 60.0f;
    data.maxJumpSpeed = 5.0f;  // a jump at speed 5 adds 5 * 5 / 20 = 1.25 to Z
    engine::SceneObject& world = Make("World");
    world.AddComponent<engine::PhysicsSettings>().SetGravity({0, 0, 0});
    Live(world);
  }

  // A tagged rider with a 3D sphere; with `ridgeCollider` also its 2D collider object.
  Player& Rider(const glm::vec3& position, const glm::vec3& velocity, bool ridgeCollider = false,
                bool tagRidgeCollider = true) {
    engine::SceneObject& rider = Make("Rider", position);
    rider.SetTag(kTag);
    auto& body = rider.AddComponent<engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetDrag(0.0f);
    rider.AddComponent<engine::SphereCollider>().SetRadius(0.25f);
    auto& player = rider.AddComponent<Player>();
    player._rigidbody = &body;
    player._playerData = &data;
    if (ridgeCollider) {
      engine::SceneObject& flat = Make("Rider2D", glm::vec3(0.0f), &rider);
      if (tagRidgeCollider) flat.SetTag(kTag);
      flat.AddComponent<engine::Rigidbody2D>();
      flat.AddComponent<engine::CircleCollider2D>().SetRadius(0.25f);
      flat.AddComponent<PlayerCollider>().player = &player;
    }
    Live(rider);
    body.SetVelocity(velocity);
    return player;
  }

  static engine::Rigidbody& BodyOf(Player& player) { return *player._rigidbody; }
  static void Teleport(Player& player, const glm::vec3& position, const glm::vec3& velocity) {
    BodyOf(player).SetPosition(position);
    BodyOf(player).SetVelocity(velocity);
  }

  PlayerData data;
};

TEST_F(CourseTriggersTest, ARidgeAsksForAJumpOnEnteringAndOnLeaving) {
  // Three lanes, each with a ridge zone spanning y -2.5 .. -1.5, ridden down at 5 per second.
  Player* riders[3];
  for (int lane = 0; lane < 3; ++lane) {
    const float x = 10.0f * lane;
    engine::SceneObject& zone = Make("Ridge", {x, -2.0f, 0.0f});
    zone.AddComponent<engine::BoxCollider2D>().SetSize({4.0f, 1.0f});
    zone.GetComponent<engine::BoxCollider2D>()->SetTrigger(true);
    zone.AddComponent<Ridge>();
    Live(zone);
    riders[lane] = &Rider({x, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f}, true, lane != 2);
  }
  Player& airborne = *riders[0];
  Player& landing = *riders[1];
  Player& untagged = *riders[2];

  Step(20);  // all are inside their zones
  EXPECT_NEAR(BodyOf(airborne).velocity().z, 1.25f, 1e-4f);
  EXPECT_NEAR(BodyOf(landing).velocity().z, 1.25f, 1e-4f);
  EXPECT_FLOAT_EQ(BodyOf(untagged).velocity().z, 0.0f);

  // One lands before leaving; the other is still airborne when it leaves and is refused.
  BodyOf(landing).SetVelocity({0.0f, -5.0f, 0.0f});
  Step(20);  // all have left
  EXPECT_NEAR(BodyOf(airborne).velocity().z, 1.25f, 1e-4f);
  EXPECT_NEAR(BodyOf(landing).velocity().z, 1.25f, 1e-4f);
  EXPECT_FLOAT_EQ(BodyOf(untagged).velocity().z, 0.0f);
}

TEST_F(CourseTriggersTest, AHazardKillsOnlyTheTaggedRider) {
  for (float x : {0.0f, 10.0f}) {
    engine::SceneObject& rock = Make("Rock", {x, -2.0f, 0.0f});
    rock.AddComponent<engine::BoxCollider>().SetSize({2.0f, 1.0f, 2.0f});
    rock.AddComponent<DeathObject>();
    Live(rock);
  }
  Player& rider = Rider({0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f});
  int deaths = 0;
  rider.onDeathAction.Subscribe(this, [&] { ++deaths; });
  engine::SceneObject& ball = Live(Ball("Snowball", {10.0f, 0.0f, 0.0f}, 0.25f));
  Body(ball).SetUseGravity(false);
  Body(ball).SetVelocity({0.0f, -5.0f, 0.0f});

  Step(40);
  EXPECT_TRUE(rider.isDead());
  EXPECT_EQ(deaths, 1);
  EXPECT_GE(Log(ball).collisions, 1);  // hit, ignored
}

// A breakable at (0, -3): a 2 x 2 x 2 trigger, an intact child and a hidden broken child
// with three pieces off to the side of the rider's lane.
class BreakableTest : public CourseTriggersTest {
 protected:
  void SetUp() override {
    CourseTriggersTest::SetUp();
    engine::SceneObject& root = Make("Snowman", {0.0f, -3.0f, 0.0f});
    auto& trigger = root.AddComponent<engine::BoxCollider>();
    trigger.SetSize({2.0f, 2.0f, 2.0f});
    trigger.SetTrigger(true);
    breakable = &root.AddComponent<DestroyableObject>();
    breakable->_destroyedObjectActiveTime = 1.0f;
    normal = &Make("Normal", glm::vec3(0.0f), &root);
    broken = &Make("Broken", glm::vec3(0.0f), &root);
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& piece = Make("Piece", {3.0f + i, 0.0f, 0.0f}, broken);
      auto& body = piece.AddComponent<engine::Rigidbody>();
      body.SetUseGravity(false);
      body.SetDrag(0.0f);
      piece.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
      pieces.push_back(&body);
    }
    broken->SetActive(false);
    breakable->normalObject = normal;
    breakable->destroyedObject = broken;
    Live(root);
    Step();  // set-up records the piece positions
  }

  DestroyableObject* breakable = nullptr;
  engine::SceneObject* normal = nullptr;
  engine::SceneObject* broken = nullptr;
  std::vector<engine::Rigidbody*> pieces;
};

TEST_F(BreakableTest, EachEntryBreaksAgainAndTheFirstTimerStillHides) {
  ASSERT_EQ(breakable->destroyedObjectChildPositions().size(), 3u);
  EXPECT_EQ(breakable->destroyedObjectChildPositions()[2], glm::vec3(5.0f, -3.0f, 0.0f));

  Player& rider = Rider({0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f});
  Step(20);  // entered at y = -1.75, two steps ago
  EXPECT_FALSE(normal->activeSelf());
  EXPECT_TRUE(broken->activeSelf());
  for (engine::Rigidbody* piece : pieces) {
    EXPECT_NEAR(piece->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(piece->velocity().y, -4.0f, 1e-4f);  // 0.8 x 5 down the course
  }

  // Back up the lane, faster: a second entry gives the pieces the new speed.
  Teleport(rider, {0.0f, -0.5f, 0.0f}, {0.0f, -10.0f, 0.0f});
  Step(10);  // entered again three steps ago
  for (engine::Rigidbody* piece : pieces) EXPECT_NEAR(piece->velocity().y, -8.0f, 1e-4f);

  // The first entry's timer hides the broken version one second after that entry.
  Step(40);  // 1.04 s after the first entry, 0.86 s after the second
  EXPECT_FALSE(broken->activeSelf());

  breakable->Reset();
  EXPECT_TRUE(normal->activeSelf());
  EXPECT_FALSE(broken->activeSelf());
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i]->transform().position(), breakable->destroyedObjectChildPositions()[i])
        << i;
    EXPECT_EQ(pieces[i]->velocity(), glm::vec3(0.0f)) << i;
  }
}

TEST_F(BreakableTest, ARiderAtRestLeavesThePiecesStillAndADetectorBreaksToo) {
  engine::SceneObject& zone = Make("Detector", {0.0f, 5.0f, 0.0f});
  auto& box = zone.AddComponent<engine::BoxCollider>();
  box.SetTrigger(true);
  zone.AddComponent<DestroyableObjectDetector>().targetObject = breakable;
  Live(zone);
  Rider({0.0f, 5.0f, 0.0f}, glm::vec3(0.0f));  // inside the detector, far from the breakable
  Step(2);
  EXPECT_FALSE(normal->activeSelf());
  EXPECT_TRUE(broken->activeSelf());
  for (engine::Rigidbody* piece : pieces) EXPECT_EQ(piece->velocity(), glm::vec3(0.0f));
}

TEST_F(BreakableTest, APieceHittingAnythingAsksForASound) {
  auto& audio = testing_support::AddSilentAudio(engine);
  engine::AudioClip clip(engine::WavData{1000, 1, std::vector<int16_t>(10000, 0)});
  RandomSound bank;
  bank._sounds = {&clip};

  engine::SceneObject& speaker = Make("Speaker");
  auto& source = speaker.AddComponent<engine::AudioSource>();
  auto& sound = speaker.AddComponent<PlayRandomSound>();
  sound._source = &source;
  sound._sound = &bank;
  Live(speaker);
  engine::SceneObject& piece = pieces[0]->object();
  // The part is added to a hidden piece; it wakes with its object.
  piece.AddComponent<DestroyableObjectPart>().randomSound = &sound;
  engine::SceneObject& wall = Live(Block("Wall", {3.0f, -6.0f, 0.0f}, {1.0f, 1.0f, 1.0f}));

  Rider({0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f});
  Step(20);  // broken: the pieces fly down at 4 per second
  EXPECT_EQ(audio.playingCount(), 0);
  Step(40);  // the first piece has reached the wall
  EXPECT_GE(Log(wall).collisions, 1);
  EXPECT_EQ(audio.playingCount(), 1);
}

// Finish lines crossed by riders moving down their lanes at 5 per second.
class FinishLineTest : public CourseTriggersTest {
 protected:
  FinishObject& Line(FinishObject::TriggerType type, const glm::vec3& position,
                     ChasingText* text = nullptr) {
    engine::SceneObject& line = Make("Line", position);
    auto& trigger = line.AddComponent<engine::BoxCollider>();
    trigger.SetSize({4.0f, 0.5f, 4.0f});
    trigger.SetTrigger(true);
    auto& finish = line.AddComponent<FinishObject>();
    finish.triggerType = type;
    finish.chasingText = text;
    finish.chasingTextLabel = &line.AddComponent<engine::WorldText>();
    finish.lineRenderer = &line.AddComponent<engine::LineRenderer>();
    Live(line);
    return finish;
  }

  struct Counts {
    int deaths = 0, preFinishes = 0, finishes = 0;
  };
  void Count(Player& rider, Counts& counts) {
    rider.onDeathAction.Subscribe(&counts, [&counts] { ++counts.deaths; });
    rider.onPreFinishAction.Subscribe(&counts, [&counts] { ++counts.preFinishes; });
    rider.onFinishAction.Subscribe(&counts, [&counts] { ++counts.finishes; });
  }
  static float Alpha(const FinishObject& line) { return line.chasingTextLabel->color.a; }
};

TEST_F(FinishLineTest, EachKindActsOnTheRiderAndOnlyFinishAndLoseFade) {
  using Type = FinishObject::TriggerType;
  struct Case {
    Type type;
    Counts expected;
    bool fades;
  };
  const Case cases[] = {
      {Type::Finish, {0, 0, 1}, true},
      {Type::PreFinish, {0, 1, 0}, false},
      {Type::TextChase, {0, 0, 0}, false},
      {Type::Lose, {1, 0, 0}, true},
  };
  engine::SceneObject& textObject = Make("Text", {30.0f, 0.0f, 3.0f});
  auto& text = textObject.AddComponent<ChasingText>();
  Live(textObject);
  std::vector<FinishObject*> lines;
  std::vector<Counts> counts(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const float x = 10.0f * static_cast<float>(i);
    lines.push_back(&Line(cases[i].type, {x, -2.0f, 0.0f}, &text));
    Count(Rider({x, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f}), counts[i]);
  }
  Step(40);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].type));
    EXPECT_EQ(counts[i].deaths, cases[i].expected.deaths);
    EXPECT_EQ(counts[i].preFinishes, cases[i].expected.preFinishes);
    EXPECT_EQ(counts[i].finishes, cases[i].expected.finishes);
    EXPECT_EQ(Alpha(*lines[i]) < 1.0f, cases[i].fades);
    // The line takes the caption's colour.
    EXPECT_EQ(lines[i]->lineRenderer->color, lines[i]->chasingTextLabel->color);
  }

  // Reset stops the fade and makes both opaque white again.
  lines[0]->Reset();
  Step(5);
  EXPECT_EQ(lines[0]->chasingTextLabel->color, glm::vec4(1.0f));
  EXPECT_EQ(lines[0]->lineRenderer->color, glm::vec4(1.0f));
}

TEST_F(FinishLineTest, ALoseLineAfterTheFinishOnlyFades) {
  Line(FinishObject::TriggerType::Finish, {0.0f, -2.0f, 0.0f});
  FinishObject& lose = Line(FinishObject::TriggerType::Lose, {0.0f, -4.0f, 0.0f});
  data.runOutDeceleration = 0.0f;  // the rider coasts on past the finish into the lose line
  Player& rider = Rider({0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f});
  Counts counts;
  Count(rider, counts);
  Step(60);
  EXPECT_TRUE(rider.isFinished());
  EXPECT_EQ(counts.finishes, 1);
  EXPECT_EQ(counts.deaths, 0);
  EXPECT_LT(Alpha(lose), 1.0f);
}

TEST_F(FinishLineTest, AnOpaqueCaptionFadesOutInSeventySevenRenderedFrames) {
  FinishObject& line = Line(FinishObject::TriggerType::Finish, {0.0f, -2.0f, 0.0f});
  line.chasingTextLabel->color = {0.2f, 0.4f, 0.6f, 1.0f};
  line.StartRoutine(line.FadeEffect());
  for (int frame = 1; frame <= 76; ++frame) engine.Tick(0.01f);
  EXPECT_GT(Alpha(line), 0.0f);
  engine.Tick(0.01f);
  EXPECT_EQ(line.chasingTextLabel->color, glm::vec4(0.2f, 0.4f, 0.6f, 0.0f));
  EXPECT_EQ(line.lineRenderer->color, glm::vec4(0.2f, 0.4f, 0.6f, 0.0f));
}

TEST_F(FinishLineTest, AChasingTextFollowsItsAxesUntilTheFinish) {
  engine::SceneObject& textObject = Make("Text", {7.0f, 0.0f, 3.0f});
  auto& text = textObject.AddComponent<ChasingText>();
  text._targetPositionY = true;
  Live(textObject);
  Line(FinishObject::TriggerType::TextChase, {0.0f, -2.0f, 0.0f}, &text);
  Player& rider = Rider({0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f});
  const size_t subscribers = rider.onFinishAction.size();

  Step(20);
  const float riderY = rider.transform().position().y;
  EXPECT_FLOAT_EQ(textObject.transform().position().y, riderY);
  EXPECT_FLOAT_EQ(textObject.transform().position().x, 7.0f);
  EXPECT_FLOAT_EQ(textObject.transform().position().z, 3.0f);
  EXPECT_EQ(text.position(), textObject.transform().position());

  // Crossing again subscribes the stop a second time.
  Teleport(rider, {0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f});
  Step(20);
  EXPECT_EQ(rider.onFinishAction.size(), subscribers + 2);

  rider.Finish();  // both subscriptions run; the second stop finds nothing to stop
  const glm::vec3 stopped = textObject.transform().position();
  Step(10);
  EXPECT_EQ(textObject.transform().position(), stopped);
  EXPECT_LT(rider.transform().position().y, stopped.y);
}

}  // namespace
