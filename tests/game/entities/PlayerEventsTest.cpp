#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/entities/Player.h"
#include "game/core/entities/PlayerEvents.h"

using Kestrel::Core::Data::PlayerData;
using Kestrel::Core::Entities::Player;
using Kestrel::Core::Entities::PlayerEvents;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Writes down the name each hook passes it, in call order.
class Recorder : public engine::Component {
  FALLLINE_COMPONENT(Recorder)

 public:
  std::vector<std::string> heard;
  void Hear(std::string hook) { heard.push_back(std::move(hook)); }
  static void Describe(engine::TypeBuilder<Recorder>& t) { t.Operation("Hear", &Recorder::Hear); }
};

// The rider is built but left detached: its callbacks are raised by hand, and its own
// physics steps would add callbacks of their own.
class PlayerEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::SceneObject& rider = engine.scene().CreateObject("Rider");
    rider.AddComponent<engine::Rigidbody>();
    player = &rider.AddComponent<Player>();
    player->_playerData = &data;

    engine::SceneObject& listener = engine.scene().Spawn("Listener");
    recorder = &listener.AddComponent<Recorder>();

    engine::SceneObject& relayObject = engine.scene().CreateObject("Relay");
    relay = &relayObject.AddComponent<PlayerEvents>();
    relay->_player = player;
    const auto wire = [&](engine::ContentHook& hook, const char* name) {
      hook.calls.push_back({&listener, "Hear", std::string(name)});
    };
    wire(relay->_onStartMovement, "startMovement");
    wire(relay->_onFinishedMovement, "finished");
    wire(relay->_onDeath, "death");
    wire(relay->_onJumpStart, "jumpStart");
    wire(relay->_onJumpEnd, "jumpEnd");
    wire(relay->_onCheckpoint, "checkpoint");
    engine.scene().Attach(relayObject);
  }

  // What the hooks said since the last call.
  std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    heard.swap(recorder->heard);
    return heard;
  }

  // Airborne physics steps: the rider reports each one.
  void Fly(int steps) {
    for (int i = 0; i < steps; ++i) player->onJump.Raise(0.1f);
  }
  void Land() { player->onJumpFinished.Raise(); }
  void PickUp() { player->PickupCheckpoint(nullptr); }

  engine::Engine engine;
  PlayerData data;
  Player* player = nullptr;
  Recorder* recorder = nullptr;
  PlayerEvents* relay = nullptr;
};

TEST_F(PlayerEventsTest, OneAttemptBecomesStartOfMovementThenOneHookPairPerFlight) {
  Fly(5);  // the drop onto the slope
  EXPECT_THAT(Heard(), IsEmpty());
  Land();
  EXPECT_THAT(Heard(), ElementsAre("startMovement"));
  EXPECT_TRUE(relay->firstJumpPerformed());
  EXPECT_FALSE(relay->isFlying());

  Land();  // a landing with no flight before it
  EXPECT_THAT(Heard(), IsEmpty());

  Fly(1);
  EXPECT_THAT(Heard(), ElementsAre("jumpStart"));
  Fly(30);  // the rest of the flight
  EXPECT_THAT(Heard(), IsEmpty());
  EXPECT_TRUE(relay->isFlying());
  PickUp();  // picked up in the air
  EXPECT_THAT(Heard(), ElementsAre("checkpoint"));
  Land();
  EXPECT_THAT(Heard(), ElementsAre("jumpEnd"));
  EXPECT_FALSE(relay->isFlying());

  Fly(3);
  Land();
  EXPECT_THAT(Heard(), ElementsAre("jumpStart", "jumpEnd"));
}

TEST_F(PlayerEventsTest, ADeathInTheAirLeavesTheFlightOpenForTheNextAttempt) {
  // A hazard's kill raises the death callback; a lose line reaches it through Lose.
  struct Death {
    const char* how;
    void (*die)(Player&);
  };
  const Death deaths[] = {
      {"kill", [](Player& p) { p.onDeathAction.Raise(); }},
      {"lose line", [](Player& p) { p.Lose(); }},
  };
  for (const Death& death : deaths) {
    SCOPED_TRACE(death.how);
    Fly(1);
    Land();  // the attempt has started
    Fly(4);
    Heard();

    death.die(*player);
    EXPECT_THAT(Heard(), ElementsAre("death"));
    EXPECT_FALSE(relay->firstJumpPerformed());
    EXPECT_TRUE(relay->isFlying());

    // The next attempt: its drop, then a flight that only reports its end.
    Fly(2);
    Land();
    EXPECT_THAT(Heard(), ElementsAre("startMovement"));
    Fly(6);
    EXPECT_THAT(Heard(), IsEmpty());
    Land();
    EXPECT_THAT(Heard(), ElementsAre("jumpEnd"));

    // From here flights are whole again; die on the ground before the next case.
    Fly(1);
    Land();
    EXPECT_THAT(Heard(), ElementsAre("jumpStart", "jumpEnd"));
    player->onDeathAction.Raise();
    EXPECT_THAT(Heard(), ElementsAre("death"));
    EXPECT_FALSE(relay->isFlying());
  }
}

TEST_F(PlayerEventsTest, AfterTheFinishOnlyOtherListenersHearTheRider) {
  int otherPickups = 0;
  player->onPickupCheckpoint.Subscribe(this, [&] { ++otherPickups; });
  Fly(1);
  Land();
  Heard();

  player->Finish();
  EXPECT_THAT(Heard(), ElementsAre("finished"));
  Fly(3);
  Land();
  player->onDeathAction.Raise();
  PickUp();
  player->onFinishAction.Raise();
  EXPECT_THAT(Heard(), IsEmpty());
  EXPECT_EQ(otherPickups, 1);  // the relay removed only its own subscriptions
  EXPECT_TRUE(player->onJump.empty());
  EXPECT_TRUE(player->onJumpFinished.empty());
  EXPECT_TRUE(player->onDeathAction.empty());
  EXPECT_TRUE(player->onFinishAction.empty());

  // Disabling removes nothing more; enabling again listens anew.
  relay->SetEnabled(false);
  relay->SetEnabled(true);
  PickUp();
  EXPECT_THAT(Heard(), ElementsAre("checkpoint"));
  EXPECT_EQ(otherPickups, 2);
}

TEST_F(PlayerEventsTest, ADisabledRelayIsSilentAndReEnablingSubscribesOnce) {
  relay->SetEnabled(false);
  Fly(1);
  Land();
  PickUp();
  player->onDeathAction.Raise();
  player->Finish();
  EXPECT_THAT(Heard(), IsEmpty());

  for (int cycle = 0; cycle < 3; ++cycle) {
    relay->SetEnabled(true);
    relay->SetEnabled(false);
  }
  relay->SetEnabled(true);
  EXPECT_EQ(player->onJump.size(), 1u);
  Fly(1);
  Land();  // the state survived the disabled time: still waiting for the first landing
  PickUp();
  EXPECT_THAT(Heard(), ElementsAre("startMovement", "checkpoint"));
}

TEST_F(PlayerEventsTest, ANewAttemptListensAgainOnceAndWaitsForTheFirstLanding) {
  Fly(1);
  Land();
  player->Finish();
  Heard();

  relay->NewAttempt();
  relay->NewAttempt();  // already listening: still one subscription each
  EXPECT_EQ(player->onJump.size(), 1u);
  EXPECT_EQ(player->onFinishAction.size(), 1u);
  Fly(1);
  Land();
  Fly(2);
  Land();
  PickUp();
  player->Finish();
  EXPECT_THAT(Heard(),
              ElementsAre("startMovement", "jumpStart", "jumpEnd", "checkpoint", "finished"));
}

}  // namespace
