// The rider's set-up, death, finish, checkpoints and reset.
#include <glm/geometric.hpp>

#include <algorithm>

#include "engine/core/Engine.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

std::vector<engine::Rigidbody*> Player::RagdollBodies() const {
  // Hierarchy order, hidden objects included: the same bodies in the same order at set-up,
  // at death and at reset.
  engine::SceneObject* ragdoll = _boardmanRagdoll.get();
  if (!ragdoll) return {};
  return ragdoll->GetComponentsInChildren<engine::Rigidbody>(true);
}

void Player::OnStart() {
  _speedVector = glm::vec3(0.0f, -_playerData->maxSpeed, 0.0f);
  startPosition_ = transform().position();
  SetupParticles();
  if (const engine::Collider* collider = BoardCollider()) boardMaterial_ = collider->material();
  if (engine::SphereCollider* outer = _checkpointOuterCollider.get())
    outer->SetRadius(_playerData->checkpointDetectionMaxRange);
  if (engine::SphereCollider* inner = _checkpointInnerCollider.get())
    inner->SetRadius(_playerData->checkpointDetectionMinRange);
  if (FX::SlideTrail* trail = slideTrail.get()) {
    trail->Init(_playerData->boardSize);
    trail->CreateTrail(BoardPosition(), false);
  }
  const std::vector<engine::Rigidbody*> bodies = RagdollBodies();
  _ragdollPositions.resize(bodies.size());
  _ragdollRotations.resize(bodies.size());
  for (size_t i = 0; i < bodies.size(); ++i) {
    _ragdollPositions[i] = bodies[i]->transform().localPosition();
    _ragdollRotations[i] = bodies[i]->transform().localRotation();
  }
}

void Player::Kill() {
  if (isFinished_) return;
  TurnOnRagdollPhysics();
  _isDead = true;
  onDeathAction.Raise();
}

void Player::TurnOnRagdollPhysics() {
  if (engine::SceneObject* ragdoll = _boardmanRagdoll.get()) {
    ragdoll->SetParent(nullptr, true);
    ragdoll->SetActive(true);
    ragdollDrawnWithRider_ = true;
  }
  for (engine::Rigidbody* body : RagdollBodies()) {
    body->SetKinematic(false);
    body->AddForce(_currentSpeedVector, engine::ForceMode::Force);
  }
  StopRoutine(ragdollPush_);
  ragdollPush_ = StartRoutine(AddForceToRagdoll(glm::vec3(0.0f, -10.0f, 0.0f)));
  for (const auto& part : _boardman)
    if (engine::SceneObject* object = part.get()) object->SetActive(false);
  if (engine::Collider* collider = BoardCollider()) collider->SetMaterial(_boardDeathMaterial);
}

void Player::DrawRagdollWithRider() {
  engine::SceneObject* ragdoll = _boardmanRagdoll.get();
  if (!ragdollDrawnWithRider_ || !ragdoll) return;
  const engine::Transform& rider = transform();
  engine::Transform& placed = ragdoll->transform();
  placed.SetDrawnPosition(placed.position() + rider.drawnPosition() - rider.position());
}

engine::Routine Player::AddForceToRagdoll(glm::vec3 direction) {
  std::vector<engine::Ref<engine::Rigidbody>> bodies;
  for (engine::Rigidbody* body : RagdollBodies()) bodies.emplace_back(body);
  const float limit = glm::length(direction);
  // Drags every body down the course until it moves at the push's speed; the rider's reset
  // stops it.
  while (true) {
    for (const auto& ref : bodies) {
      engine::Rigidbody* body = ref.get();
      if (body && glm::length(body->velocity()) < limit)
        body->AddForce(direction, engine::ForceMode::Force);
    }
    co_await engine::NextPhysicsStep();
  }
}

void Player::Finish() {
  isFinished_ = true;
  onFinishAction.Raise();
}

void Player::PreFinish() {
  onPreFinishAction.Raise();
}

void Player::Lose() {
  if (!isFinished_) onDeathAction.Raise();
}

void Player::AddCheckpoint(engine::Transform* checkpoint) {
  if (checkpoint && checkpoint->position().y < transform().position().y)
    onCheckpointDetect.Raise(checkpoint);
}

void Player::RemoveCheckpoint(engine::Transform* checkpoint) {
  onCheckpointUndetect.Raise(checkpoint);
}

void Player::PickupCheckpoint(engine::Transform* checkpointTransform) {
  onPickupCheckpoint.Raise();
  onCheckpointUndetect.Raise(checkpointTransform);
  onCheckpointDetect.Raise(UpdateDetectedCheckpoints());
}

engine::Transform* Player::UpdateDetectedCheckpoints() {
  // Nothing adds to the set, as designed, so this finds nothing; the search is kept so a
  // later design that fills it gets the nearest checkpoint ahead.
  if (detectedCheckpoints_.empty()) return nullptr;
  const glm::vec3 here = transform().position();
  std::erase_if(detectedCheckpoints_,
                [&](const engine::Transform* t) { return t->position().y >= here.y; });
  engine::Transform* nearest = nullptr;
  float best = 0.0f;
  for (engine::Transform* t : detectedCheckpoints_) {
    const float distance = glm::length(t->position() - here);
    if (!nearest || distance < best) {
      nearest = t;
      best = distance;
    }
  }
  return nearest;
}

engine::Collider* Player::BoardCollider() const {
  engine::SceneObject* board = _board.get();
  return board ? board->GetComponent<engine::Collider>() : nullptr;
}

void Player::Reset() {
  // A retry after the finish rides the course again: the rider can crash and finish anew.
  isFinished_ = false;
  transform().SetPosition(startPosition_);
  _rigidbody->SetPosition(startPosition_);
  _rigidbody->SetVelocity(glm::vec3(0.0f));
  _rigidbody->SetAngularVelocity(glm::vec3(0.0f));
  _prevDelta = 0.0f;
  _angle = 0.0f;
  _pendingTurn = 0.0f;
  turnSign_ = 1.0f;
  if (engine::SceneObject* board = _board.get())
    board->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  const std::vector<engine::Rigidbody*> bodies = RagdollBodies();
  for (size_t i = 0; i < bodies.size() && i < _ragdollPositions.size(); ++i) {
    engine::Transform& t = bodies[i]->transform();
    t.SetLocalPosition(_ragdollPositions[i]);
    t.SetLocalRotation(_ragdollRotations[i]);
    bodies[i]->SetVelocity(glm::vec3(0.0f));
    bodies[i]->SetAngularVelocity(glm::vec3(0.0f));
    bodies[i]->SetKinematic(true);
  }
  if (engine::SceneObject* ragdoll = _boardmanRagdoll.get()) {
    ragdoll->SetParent(_board.get(), false);
    ragdoll->transform().SetLocalPosition(glm::vec3(0.0f));
    ragdoll->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    ragdoll->SetActive(false);
  }
  for (const auto& part : _boardman)
    if (engine::SceneObject* object = part.get()) object->SetActive(true);
  _isDead = false;
  // The next attempt starts on the snow at rest: a jump the crashed rider was asked for (a
  // ridge it slid onto, braked to a stop: no impulse) would keep steering off until a
  // landing that never comes, and the rider would stand at the start for good.
  _turnOffVelocity = false;
  _isJumping = false;
  _prevJumping = false;
  ragdollDrawnWithRider_ = false;
  StopRoutine(ragdollPush_);
  ragdollPush_ = {};
  if (FX::SlideTrail* trail = slideTrail.get()) trail->Reset();
  // The next attempt rides on the board's own material again, not the one of the crash.
  if (engine::Collider* collider = BoardCollider()) collider->SetMaterial(boardMaterial_);
}

}  // namespace Kestrel::Core::Entities
