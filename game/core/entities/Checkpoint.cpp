/*
 * Runs a two-touch pickup and tells the rider which checkpoints enter or leave its detection ring.
 * The first touch by a player-tagged object stores it as the chase target, each frame then steers
 * the body at it, and the next touch, against the smaller sphere, completes the pickup. The stored
 * target alone tells the two touches apart, so Reset() has to clear it.
 */
#include "game/core/entities/Checkpoint.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

using Data::GameCostants;

std::string Checkpoint::CheckContent() const {
  if (!_checkpointData || !_rigidbody || !_collider)
    return "Checkpoint needs _checkpointData, _rigidbody and _collider";
  return {};
}

void Checkpoint::OnStart() {
  _collider->SetRadius(_checkpointData->interactableRadius);
  _startPosition = transform().position();
}

void Checkpoint::OnTriggerBegin(engine::Collider& other) {
  engine::SceneObject& toucher = other.object();
  if (!toucher.CompareTag(GameCostants::playerTag)) return;
  if (!_chasableObject) {
    _chasableObject = &toucher;
    _collider->SetRadius(_checkpointData->pickableRadius);
    _rigidbody->SetKinematic(false);
    return;
  }
  // The second touch. _chasableObject stays set here, so isChasing() remains true until Reset().
  if (Player* rider = toucher.GetComponent<Player>()) rider->PickupCheckpoint(&transform());
  if (engine::SceneObject* visuals = activeVisuals.get()) visuals->SetActive(false);
  if (engine::SceneObject* visuals = deathVisuals.get()) visuals->SetActive(true);
  _collider->SetEnabled(false);
  _rigidbody->SetKinematic(true);
}

void Checkpoint::OnFrame() {
  if (_chasableObject) ChaseObject();
}

void Checkpoint::ChaseObject() {
  const glm::vec3 toTarget = _chasableObject->transform().position() - transform().position();
  const float distance = glm::length(toTarget);
  // A checkpoint exactly on its target would divide by zero, so it gets no direction. An offset of
  // (3, 4, 0) has length 5 and gives (0.6, 0.8, 0), which keeps the speed at chasingSpeed whatever
  // the distance.
  const glm::vec3 direction = distance > 0.0f ? toTarget / distance : glm::vec3(0.0f);
  _rigidbody->SetVelocity(direction * _checkpointData->chasingSpeed);
}

void Checkpoint::Reset() {
  if (engine::SceneObject* visuals = activeVisuals.get()) visuals->SetActive(true);
  if (engine::SceneObject* visuals = deathVisuals.get()) visuals->SetActive(false);
  _collider->SetEnabled(true);
  _rigidbody->SetKinematic(true);
  transform().SetPosition(_startPosition);
  _rigidbody->SetPosition(_startPosition);
  // Wide again, as after OnStart(); otherwise the next chase would begin only at pickableRadius.
  _collider->SetRadius(_checkpointData->interactableRadius);
  _chasableObject.Reset();
}

engine::EnumInfo DescribeEnum(CheckpointDetector::Type*) {
  return {"CheckpointDetector.Type", {{"Inner", 0}, {"Outer", 1}}};
}

void CheckpointDetector::Describe(engine::TypeBuilder<CheckpointDetector>& t) {
  t.Field("_player", &CheckpointDetector::_player)
      .Field("_colliderType", &CheckpointDetector::_colliderType);
}

// A checkpoint that crosses both spheres is added at the outer edge, removed at the inner one,
// added again on leaving the inner and removed on leaving the outer.
void CheckpointDetector::OnTriggerBegin(engine::Collider& other) {
  if (!other.object().CompareTag(GameCostants::checkpointTag)) return;
  engine::Transform* checkpoint = &other.object().transform();
  if (_colliderType == Type::Outer) {
    _player->AddCheckpoint(checkpoint);
  } else {
    _player->RemoveCheckpoint(checkpoint);
  }
}

void CheckpointDetector::OnTriggerEnd(engine::Collider& other) {
  if (!other.object().CompareTag(GameCostants::checkpointTag)) return;
  engine::Transform* checkpoint = &other.object().transform();
  if (_colliderType == Type::Outer) {
    _player->RemoveCheckpoint(checkpoint);
  } else {
    _player->AddCheckpoint(checkpoint);
  }
}

}  // namespace Kestrel::Core::Entities
