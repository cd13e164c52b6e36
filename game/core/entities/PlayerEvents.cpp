#include "game/core/entities/PlayerEvents.h"

namespace Kestrel::Core::Entities {

void PlayerEvents::OnEnable() {
  Player* player = _player.get();
  if (!player) return;
  player->onJump.Subscribe(this, &PlayerEvents::Jump);
  player->onJumpFinished.Subscribe(this, &PlayerEvents::JumpEnd);
  player->onDeathAction.Subscribe(this, &PlayerEvents::PlayerDead);
  player->onFinishAction.Subscribe(this, &PlayerEvents::Finished);
  player->onPickupCheckpoint.Subscribe(this, &PlayerEvents::Checkpoint);
}

void PlayerEvents::Unsubscribe() {
  // The rider may already be gone when the scene is torn down.
  Player* player = _player.get();
  if (!player) return;
  player->onJump.Unsubscribe(this, &PlayerEvents::Jump);
  player->onJumpFinished.Unsubscribe(this, &PlayerEvents::JumpEnd);
  player->onDeathAction.Unsubscribe(this, &PlayerEvents::PlayerDead);
  player->onFinishAction.Unsubscribe(this, &PlayerEvents::Finished);
  player->onPickupCheckpoint.Unsubscribe(this, &PlayerEvents::Checkpoint);
}

void PlayerEvents::NewAttempt() {
  Unsubscribe();
  OnEnable();
  _firstJumpPerformed = false;
}

void PlayerEvents::Jump(float /*distance*/) {
  if (!_firstJumpPerformed || _isFlying) return;
  _isFlying = true;
  _onJumpStart.Raise();
}

void PlayerEvents::JumpEnd() {
  if (!_firstJumpPerformed) {
    _firstJumpPerformed = true;
    _onStartMovement.Raise();
    return;
  }
  if (!_isFlying) return;
  _isFlying = false;
  _onJumpEnd.Raise();
}

void PlayerEvents::PlayerDead() {
  _onDeath.Raise();
  // A death in the air leaves _isFlying set: in the next attempt the flight after the first
  // landing raises only its jump end.
  _firstJumpPerformed = false;
}

void PlayerEvents::Finished() {
  Unsubscribe();
  _onFinishedMovement.Raise();
}

void PlayerEvents::Checkpoint() {
  _onCheckpoint.Raise();
}

}  // namespace Kestrel::Core::Entities
