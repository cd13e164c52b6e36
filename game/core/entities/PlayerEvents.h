#pragma once

#include "engine/core/Component.h"
#include "engine/core/ContentHook.h"
#include "engine/core/Ref.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

// Relays the rider's callbacks to content hooks. The rider reports every airborne physics
// step and every first ground step after a flight; this condenses them into one jump-start
// and one jump-end per flight. The first landing of an attempt (the drop onto the slope)
// is the start of movement instead, so that flight raises no jump hooks.
class PlayerEvents : public engine::Component {
  FALLLINE_COMPONENT(PlayerEvents)

 public:
  engine::Ref<Player> _player;

  // Any of them may be empty.
  engine::ContentHook _onStartMovement;     // the first landing of an attempt
  engine::ContentHook _onFinishedMovement;  // the rider finished
  engine::ContentHook _onDeath;             // the rider died or lost
  engine::ContentHook _onJumpStart;         // once as each later flight begins
  engine::ContentHook _onJumpEnd;           // once as each later flight ends
  engine::ContentHook _onCheckpoint;        // each checkpoint pick-up

  // Handlers of the rider's callbacks.
  void Jump(float distance);
  void JumpEnd();
  void PlayerDead();
  void Finished();
  void Checkpoint();

  // Removes every subscription to the rider; a second call removes nothing.
  void Unsubscribe();
  // A new attempt on the same rider (a level rebuilt in place): listens to the rider again,
  // as a finish stopped it, without listening twice, and waits for the attempt's first
  // landing. A flight cut short stays as it was.
  void NewAttempt();

  bool isFlying() const { return _isFlying; }
  bool firstJumpPerformed() const { return _firstJumpPerformed; }

  void OnEnable() override;
  void OnDisable() override { Unsubscribe(); }

  std::string CheckContent() const override { return _player ? "" : "PlayerEvents needs _player"; }

  static void Describe(engine::TypeBuilder<PlayerEvents>& t) {
    t.Field("_player", &PlayerEvents::_player)
        .Field("_onStartMovement", &PlayerEvents::_onStartMovement)
        .Field("_onFinishedMovement", &PlayerEvents::_onFinishedMovement)
        .Field("_onDeath", &PlayerEvents::_onDeath)
        .Field("_onJumpStart", &PlayerEvents::_onJumpStart)
        .Field("_onJumpEnd", &PlayerEvents::_onJumpEnd)
        .Field("_onCheckpoint", &PlayerEvents::_onCheckpoint)
        .Operation("NewAttempt", &PlayerEvents::NewAttempt);
  }

 private:
  bool _isFlying = false;            // a flight has begun and not yet ended
  bool _firstJumpPerformed = false;  // the attempt's first landing has happened
};

}  // namespace Kestrel::Core::Entities
