/*
 * Turns a 2D trigger contact into a jump request, passed to the rider through the PlayerCollider
 * on the touching object.
 */
#include "game/core/entities/Ridge.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/PlayerCollider.h"

namespace Kestrel::Core::Entities {

void Ridge::CheckPlayerAndJump(engine::Collider2D& collision, bool isEnteringRidge) {
  engine::SceneObject& other = collision.object();
  if (!other.CompareTag(Data::GameCostants::playerTag)) return;
  // A tagged object without this component is skipped, so the tag alone launches nothing.
  if (PlayerCollider* rider = other.GetComponent<PlayerCollider>())
    rider->SetPlayerToJump(isEnteringRidge);
}

}  // namespace Kestrel::Core::Entities
