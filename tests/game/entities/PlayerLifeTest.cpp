/*
 * Checks what a rider's death, finish and reset do to the rest of the scene, and how checkpoints
 * are offered, chased and collected. The first fixture wires a complete rider by hand, counts its
 * death and finish callbacks, and runs one step before each test. Tests then call the player
 * directly and advance time with Tick, since the ragdoll push, the drawn poses and the checkpoint
 * chase only progress frame by frame. The second fixture builds on the first and adds one
 * checkpoint down the course.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/entities/Checkpoint.h"
#include "game/core/entities/Player.h"

using Kestrel::Core::Data::CheckpointData;
using Kestrel::Core::Data::PlayerData;
using Kestrel::Core::Entities::Checkpoint;
using Kestrel::Core::Entities::Player;

namespace {

// A rider in a world without gravity, with a two-body ragdoll under its board and a model
// of two parts.
class PlayerLifeTest : public testing::Test {
 protected:
  void SetUp() override {
    data.maxSpeed = 30.0f;
    data.maxAngle = 60.0f;
    engine::Scene& scene = engine.scene();
    engine::SceneObject& world = scene.CreateObject("World");
    world.AddComponent<engine::PhysicsSettings>().SetGravity({0, 0, 0});
    scene.Attach(world);

    rider = &scene.CreateObject("Rider");
    rider->SetTag("Player");
    rider->AddComponent<engine::Rigidbody>().SetUseGravity(false);
    rider->AddComponent<engine::SphereCollider>();
    board = &scene.CreateObject("Board", rider);
    board->AddComponent<engine::BoxCollider>().SetMaterial(&boardMaterial);
    ragdoll = &scene.CreateObject("Ragdoll", board);
    // The bones start kinematic under an inactive parent, so they rest in their places until a
    // death releases them. Bone 0 sits at the ragdoll's origin and bone 1 half a unit above it,
    // which the reset test compares against.
    for (int i = 0; i < 2; ++i) {
      engine::SceneObject& part = scene.CreateObject("Bone" + std::to_string(i), ragdoll);
      part.transform().SetLocalPosition({0.0f, 0.5f * static_cast<float>(i), 0.0f});
      auto& body = part.AddComponent<engine::Rigidbody>();
      body.SetKinematic(true);
      body.SetUseGravity(false);
      part.AddComponent<engine::SphereCollider>().SetRadius(0.2f);
    }
    ragdoll->SetActive(false);
    player = &rider->AddComponent<Player>();
    player->_rigidbody = rider->GetComponent<engine::Rigidbody>();
    player->_board = board;
    player->_playerData = &data;
    player->_boardmanRagdoll = ragdoll;
    player->_boardDeathMaterial = &deathMaterial;
    for (const char* name : {"Body", "Head"})
      player->_boardman.push_back(&scene.CreateObject(name, board));
    // Attached only once the references are set, so the player finds its board, data and ragdoll
    // when it first runs.
    scene.Attach(*rider);
    player->onDeathAction.Subscribe(this, [this] { ++deaths; });
    player->onFinishAction.Subscribe(this, [this] { ++finishes; });
    engine.Tick(0.02f);
  }

  // Searches from the ragdoll itself, so the bones are found both while it hangs under the board
  // and after a death has left it without a parent.
  std::vector<engine::Rigidbody*> Bones() const {
    return ragdoll->GetComponentsInChildren<engine::Rigidbody>(true);
  }

  engine::Engine engine;
  PlayerData data;
  engine::PhysicsMaterial boardMaterial;
  engine::PhysicsMaterial deathMaterial;
  engine::SceneObject* rider = nullptr;
  engine::SceneObject* board = nullptr;
  engine::SceneObject* ragdoll = nullptr;
  Player* player = nullptr;
  int deaths = 0;
  int finishes = 0;
};

TEST_F(PlayerLifeTest, AFinishedRiderCanNeitherDieNorLose) {
  player->Lose();
  player->Lose();
  EXPECT_EQ(deaths, 2);  // once per call; the rider stays alive and whole
  EXPECT_FALSE(player->isDead());
  EXPECT_TRUE(player->_boardman[0]->activeSelf());

  player->Finish();
  EXPECT_TRUE(player->isFinished());
  EXPECT_EQ(finishes, 1);
  player->Kill();
  player->Lose();
  // Still the two from before the finish: neither Kill nor Lose raised the callback again.
  EXPECT_EQ(deaths, 2);
  EXPECT_FALSE(player->isDead());
  EXPECT_FALSE(ragdoll->activeSelf());
}

TEST_F(PlayerLifeTest, DeathSwapsTheModelForARagdollPushedDownTheCourse) {
  player->Kill();
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(player->isDead());
  // With no parent, the ragdoll no longer follows the board and its bodies move on their own.
  EXPECT_EQ(ragdoll->parent(), nullptr);
  EXPECT_TRUE(ragdoll->activeSelf());
  for (engine::Rigidbody* bone : Bones()) EXPECT_FALSE(bone->isKinematic());
  for (const auto& part : player->_boardman) EXPECT_FALSE(part->activeSelf());
  EXPECT_EQ(board->GetComponent<engine::Collider>()->material(), &deathMaterial);

  // The push adds 0.2 units per second each step until a body moves at 10.
  for (int i = 0; i < 80; ++i) engine.Tick(0.02f);
  // From rest, 50 pushes of 0.2 reach 10, so 80 steps are enough. The last push starts below 10
  // and therefore ends below 10.2; the 1e-3 leaves room for rounding.
  for (engine::Rigidbody* bone : Bones()) {
    EXPECT_GE(glm::length(bone->velocity()), 10.0f - 1e-3f);
    EXPECT_LT(glm::length(bone->velocity()), 10.2f + 1e-3f);
    EXPECT_LT(bone->velocity().y, 0.0f);
  }
}

TEST_F(PlayerLifeTest, TheRagdollIsDrawnWhereTheRiderWasDrawnUntilItsFirstStep) {
  player->_rigidbody->SetVelocity({0, -20, 0});
  // Ten frames of 1/60 s make about 8.33 steps of 0.02 s, so the last frame falls a third of the
  // way between two steps. At 20 units a second a step covers 0.4, which leaves the drawn pose
  // about 0.27 behind the physics pose.
  for (int i = 0; i < 10; ++i) engine.Tick(1.0f / 60.0f);
  const engine::Transform& body = rider->transform();
  const glm::vec3 behind = body.drawnPosition() - body.position();
  ASSERT_GT(glm::length(behind), 0.01f);  // drawn between steps, behind its pose

  player->Kill();
  engine.time().SetTimeScale(0.0f);  // frames without a step
  engine.Tick(1.0f / 60.0f);
  for (engine::Rigidbody* bone : Bones()) {
    // Each bone must lag its physics pose by the same vector as the rider did, or the figure would
    // visibly jump when the ragdoll replaces the model.
    const glm::vec3 offset = bone->transform().drawnPosition() - bone->transform().position();
    EXPECT_NEAR(glm::length(offset - behind), 0.0f, 1e-5f);
  }
  // From its first step on the physics draws it, between its own poses.
  engine.time().SetTimeScale(1.0f);
  // Three frames last 0.05 s, longer than two steps, so the bones have poses of their own to be
  // drawn between.
  for (int i = 0; i < 3; ++i) engine.Tick(1.0f / 60.0f);
  // The root has no rigidbody, so no physics step would refresh a drawn pose left on it; only the
  // bones keep one.
  EXPECT_FALSE(ragdoll->transform().hasDrawnPose());
  for (engine::Rigidbody* bone : Bones()) EXPECT_TRUE(bone->transform().hasDrawnPose());
}

TEST_F(PlayerLifeTest, AResetRidesAgainAfterAJumpAskedForAtRest) {
  // A ridge asks the crashed rider, braked to a stop on it, to jump: no impulse, and steering
  // waits for a landing that never comes. The reset starts the next attempt on the snow.
  data.accelarationCoefficient = 0.1f;
  player->Kill();
  for (int i = 0; i < 20; ++i) engine.Tick(0.02f);
  rider->GetComponent<engine::Rigidbody>()->SetVelocity(glm::vec3(0.0f));
  player->Jump(true);
  player->Reset();
  EXPECT_FALSE(player->isJumping());
  player->ChangeAngle(0.0f);  // the first touch of the next attempt
  for (int i = 0; i < 10; ++i) engine.Tick(0.02f);
  // There is no gravity here, so speed down the course after the reset can only come from
  // steering, which shows that it works again.
  EXPECT_LT(rider->GetComponent<engine::Rigidbody>()->velocity().y, -0.1f);
}

TEST_F(PlayerLifeTest, ResetPutsTheRiderBackWholeAndStopsThePush) {
  // Straight after the crash, before the ragdoll has moved or the push has run.
  player->Kill();
  player->Reset();
  EXPECT_EQ(ragdoll->parent(), board);
  // The push runs as a routine; one that outlived the reset would go on pushing bones that are
  // back under the board.
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
  for (engine::Rigidbody* bone : Bones()) EXPECT_TRUE(bone->isKinematic());

  const glm::vec3 start = player->startPosition();
  // Gives the second reset something to undo: the rider is moving, and the 20 steps let the push
  // carry the bones away from their places.
  rider->GetComponent<engine::Rigidbody>()->SetVelocity({0, -5, 0});
  player->ChangeAngle(-30.0f);
  player->Kill();
  for (int i = 0; i < 20; ++i) engine.Tick(0.02f);
  player->Reset();
  EXPECT_FALSE(player->isDead());
  EXPECT_EQ(player->angle(), 0.0f);
  EXPECT_EQ(rider->transform().position(), start);
  EXPECT_EQ(rider->GetComponent<engine::Rigidbody>()->velocity(), glm::vec3(0.0f));
  EXPECT_EQ(ragdoll->parent(), board);
  EXPECT_FALSE(ragdoll->activeSelf());
  const auto bones = Bones();
  for (size_t i = 0; i < bones.size(); ++i) {
    EXPECT_TRUE(bones[i]->isKinematic());
    // Local positions are compared because the ragdoll is back under the board: bone 1 must return
    // to (0, 0.5, 0) whatever path it fell along.
    EXPECT_EQ(bones[i]->transform().localPosition(),
              glm::vec3(0.0f, 0.5f * static_cast<float>(i), 0.0f));
  }
  for (const auto& part : player->_boardman) EXPECT_TRUE(part->activeSelf());
  EXPECT_EQ(engine.routines().RunningCount(), 0u);
  // The next attempt rides on the board's own material, not the crash's.
  EXPECT_EQ(board->GetComponent<engine::Collider>()->material(), &boardMaterial);

  player->Kill();  // a later death starts exactly one push
  // A push left over from either earlier death would make this 2.
  EXPECT_EQ(engine.routines().RunningCount(), 1u);
}

// The course runs towards negative y. For a rider near the origin, y = -5 lies ahead and is
// offered, while y = 0 and y = 5 are dropped without a callback.
TEST_F(PlayerLifeTest, OnlyCheckpointsAheadAreOffered) {
  std::vector<engine::Transform*> offered;
  player->onCheckpointDetect.Subscribe(this, [&](engine::Transform* t) { offered.push_back(t); });
  engine::SceneObject& ahead = engine.scene().Spawn("Ahead");
  ahead.transform().SetPosition({0, -5, 0});
  engine::SceneObject& level = engine.scene().Spawn("Level");
  engine::SceneObject& behind = engine.scene().Spawn("Behind");
  behind.transform().SetPosition({0, 5, 0});
  player->AddCheckpoint(&ahead.transform());
  player->AddCheckpoint(&level.transform());
  player->AddCheckpoint(&behind.transform());
  EXPECT_THAT(offered, testing::ElementsAre(&ahead.transform()));
}

class CheckpointTest : public PlayerLifeTest {
 protected:
  void SetUp() override {
    // The base must run first, because the pickup subscription below needs its player.
    PlayerLifeTest::SetUp();
    checkpointData.interactableRadius = 3.0f;
    checkpointData.pickableRadius = 1.0f;
    checkpointData.chasingSpeed = 8.0f;
    engine::SceneObject& object = engine.scene().CreateObject("Checkpoint");
    object.SetTag("Checkpoint");
    object.transform().SetPosition({0, -10, 0});
    auto& body = object.AddComponent<engine::Rigidbody>();
    // Kinematic and a trigger, so the checkpoint holds its place and reports contact without
    // blocking the rider until the chase begins.
    body.SetKinematic(true);
    body.SetUseGravity(false);
    auto& sphere = object.AddComponent<engine::SphereCollider>();
    sphere.SetTrigger(true);
    checkpoint = &object.AddComponent<Checkpoint>();
    checkpoint->_checkpointData = &checkpointData;
    checkpoint->_rigidbody = &body;
    checkpoint->_collider = &sphere;
    checkpoint->activeVisuals = &engine.scene().CreateObject("Glow", &object);
    checkpoint->deathVisuals = &engine.scene().CreateObject("Sparkle", &object);
    checkpoint->deathVisuals->SetActive(false);
    engine.scene().Attach(object);
    player->onPickupCheckpoint.Subscribe(this, [this] { ++pickups; });
    engine.Tick(0.02f);
  }

  CheckpointData checkpointData;
  Checkpoint* checkpoint = nullptr;
  int pickups = 0;
};

TEST_F(CheckpointTest, TheFirstContactStartsTheChaseAndTheSecondCollects) {
  auto* riderBody = rider->GetComponent<engine::Rigidbody>();
  riderBody->SetVelocity({0, -5, 0});
  // The limit of 200 frames, or 4 s, ends the loop if contact never happens; at 5 units a second
  // the rider would cover 20 units, twice the distance to the checkpoint.
  int frames = 0;
  while (!checkpoint->isChasing() && frames++ < 200) engine.Tick(0.02f);
  ASSERT_TRUE(checkpoint->isChasing());
  EXPECT_EQ(pickups, 0);
  // The first contact shrinks the trigger from the interactable radius of 3 to the pickable radius
  // of 1, so collecting takes a second, closer contact.
  EXPECT_FLOAT_EQ(checkpoint->_collider->radius(), 1.0f);
  EXPECT_FALSE(checkpoint->_rigidbody->isKinematic());

  riderBody->SetVelocity({0, 0, 0});  // the checkpoint comes to the rider
  frames = 0;
  while (pickups == 0 && frames++ < 200) engine.Tick(0.02f);
  EXPECT_EQ(pickups, 1);
  EXPECT_FALSE(checkpoint->activeVisuals->activeSelf());
  EXPECT_TRUE(checkpoint->deathVisuals->activeSelf());
  EXPECT_FALSE(checkpoint->_collider->enabled());
  // The two still overlap after the pickup, so these frames would count it again if the collider
  // had stayed on.
  for (int i = 0; i < 30; ++i) engine.Tick(0.02f);
  EXPECT_EQ(pickups, 1);

  checkpoint->Reset();
  EXPECT_FALSE(checkpoint->isChasing());
  EXPECT_TRUE(checkpoint->activeVisuals->activeSelf());
  EXPECT_FALSE(checkpoint->deathVisuals->activeSelf());
  EXPECT_TRUE(checkpoint->_collider->enabled());
  // Back to the wide radius; left at 1, the next attempt would have to come much closer to start
  // the chase.
  EXPECT_FLOAT_EQ(checkpoint->_collider->radius(), 3.0f);
  EXPECT_EQ(checkpoint->transform().position(), glm::vec3(0, -10, 0));
}

}  // namespace
