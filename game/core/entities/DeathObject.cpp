#include "game/core/entities/DeathObject.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

void DeathObject::OnContactBegin(const engine::Collision& collision) {
  if (!collision.object || !collision.object->CompareTag(Data::GameCostants::playerTag)) return;
  // Every tagged solid collider belongs to the rider's own object.
  collision.object->GetComponent<Player>()->Kill();
}

}  // namespace Kestrel::Core::Entities
