/*
 * Swaps an intact object for its broken version when the rider touches it, and throws the pieces
 * onward at a share of the rider's speed. Set-up records where each piece stands and Reset() puts
 * them back by index, so both depend on Pieces() keeping one order. A routine hides the broken
 * version later, but only Reset() brings the intact one back.
 */
#include "game/core/entities/DestroyableObject.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

void DestroyableObject::Describe(engine::TypeBuilder<DestroyableObject>& t) {
  t.Field("normalObject", &DestroyableObject::normalObject)
      .Field("destroyedObject", &DestroyableObject::destroyedObject)
      .Field("_speedDecrement", &DestroyableObject::_speedDecrement)
      .Field("_destroyedObjectActiveTime", &DestroyableObject::_destroyedObjectActiveTime)
      .Operation("Reset", &DestroyableObject::Reset);
}

std::string DestroyableObject::CheckContent() const {
  return normalObject && destroyedObject
             ? ""
             : "DestroyableObject needs normalObject and destroyedObject";
}

std::vector<engine::Rigidbody*> DestroyableObject::Pieces() const {
  // Hierarchy order, inactive ones included: the same list at set-up, breaking and reset.
  return destroyedObject->GetComponentsInChildren<engine::Rigidbody>(true);
}

void DestroyableObject::OnStart() {
  // Emptied first, so that a repeated set-up does not append a second set and shift the indexes.
  _destroyedObjectChildPositions.clear();
  for (engine::Rigidbody* piece : Pieces())
    _destroyedObjectChildPositions.push_back(piece->transform().position());
}

void DestroyableObject::OnTriggerBegin(engine::Collider& other) {
  engine::SceneObject& toucher = other.object();
  if (!toucher.CompareTag(Data::GameCostants::playerTag)) return;
  const float speed = toucher.GetComponent<Player>()->speed();
  const glm::vec3 toBreakable = transform().position() - toucher.transform().position();
  const float distance = glm::length(toBreakable);
  // Points from the rider to the breakable, or nowhere if they coincide. With the breakable at
  // offset (3, -4, 0), a speed of 10 and a decrement of 0.8, dir is (0.6, -0.8, 0) and the pieces
  // get (4.8, -6.4, 0). Any Z part is dropped.
  const glm::vec3 dir = distance > 0.0f ? toBreakable / distance : glm::vec3(0.0f);
  StartRoutine(ChangeObjects(
      glm::vec3(_speedDecrement * speed * dir.x, _speedDecrement * speed * dir.y, 0.0f)));
}

engine::Routine DestroyableObject::ChangeObjects(glm::vec3 direction) {
  normalObject->SetActive(false);
  destroyedObject->SetActive(true);
  for (engine::Rigidbody* piece : Pieces()) piece->SetVelocity(direction);
  co_await engine::WaitSeconds(_destroyedObjectActiveTime);
  destroyedObject->SetActive(false);
}

void DestroyableObject::Reset() {
  normalObject->SetActive(true);
  const std::vector<engine::Rigidbody*> pieces = Pieces();
  // Bounded by both lists: a piece added since set-up has no recorded position and is left as it
  // is.
  for (size_t i = 0; i < pieces.size() && i < _destroyedObjectChildPositions.size(); ++i) {
    pieces[i]->transform().SetPosition(_destroyedObjectChildPositions[i]);
    pieces[i]->SetPosition(_destroyedObjectChildPositions[i]);
    pieces[i]->SetVelocity(glm::vec3(0.0f));
    pieces[i]->SetAngularVelocity(glm::vec3(0.0f));
  }
  destroyedObject->SetActive(false);
}

}  // namespace Kestrel::Core::Entities
