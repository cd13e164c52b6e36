/*
 * Forwards a ridge's jump request to the linked rider, holding no jump state of its own.
 */
#include "game/core/entities/PlayerCollider.h"

#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

void PlayerCollider::Describe(engine::TypeBuilder<PlayerCollider>& t) {
  t.Field("player", &PlayerCollider::player)
      .Operation("SetPlayerToJump", &PlayerCollider::SetPlayerToJump);
}

std::string PlayerCollider::CheckContent() const {
  return player ? "" : "PlayerCollider needs player";
}

void PlayerCollider::SetPlayerToJump(bool isOnRidge) {
  // Requires `player`, as CheckContent demands; Jump ignores the flag, so both values request the
  // same impulse.
  player->Jump(isOnRidge);
}

}  // namespace Kestrel::Core::Entities
