// The rider's motion: steering, the velocity step, jumps and landings.
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/app/Settings.h"
#include "engine/core/Engine.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

void Player::Describe(engine::TypeBuilder<Player>& t) {
  t.Field("_rigidbody", &Player::_rigidbody)
      .Field("_board", &Player::_board)
      .Field("_boardCollider", &Player::_boardCollider)
      .Field("_playerData", &Player::_playerData)
      .Field("_boardman", &Player::_boardman)
      .Field("_boardmanRagdoll", &Player::_boardmanRagdoll)
      .Field("_boardDeathMaterial", &Player::_boardDeathMaterial)
      .Field("_checkpointInnerCollider", &Player::_checkpointInnerCollider)
      .Field("_checkpointOuterCollider", &Player::_checkpointOuterCollider)
      .Field("_boardParticlesLeft", &Player::_boardParticlesLeft)
      .Field("_boardParticlesRight", &Player::_boardParticlesRight)
      .Field("_animator", &Player::_animator)
      .Field("slideTrail", &Player::slideTrail)
      .Operation("Kill", &Player::Kill)
      .Operation("Finish", &Player::Finish)
      .Operation("PreFinish", &Player::PreFinish)
      .Operation("Lose", &Player::Lose)
      .Operation("Reset", &Player::Reset)
      .Operation("ResetAngle", &Player::ResetAngle)
      .Operation("ChangeAngle", &Player::ChangeAngle)
      .Operation("Jump", &Player::Jump);
}

std::string Player::CheckContent() const {
  if (!_rigidbody) return "Player needs _rigidbody";
  if (!_playerData) return "Player needs _playerData";
  if (_playerData->maxSpeed <= 0.0f) return "Player's _playerData needs a maxSpeed above 0";
  return {};
}

float Player::speed() const {
  return _rigidbody ? glm::length(_rigidbody->velocity()) : 0.0f;
}

void Player::SetSpeedVectorFromAngle() {
  const float r = _angle * kDegToRad;
  _speedVector =
      glm::vec3(_playerData->maxSpeed * std::sin(r), -_playerData->maxSpeed * std::cos(r), 0.0f);
}

void Player::ChangeAngle(float delta) {
  // The player's own multiplier on the content's sensitivity (1 unless set).
  const engine::Settings* settings = engine::Settings::Of(engine());
  const float sensitivity = _playerData->sensitivity * (settings ? settings->sensitivity() : 1.0f);
  const float scaled = sensitivity * delta;
  const float maxAngle = _playerData->maxAngle;
  _angle = std::min(std::max(-maxAngle, _angle - scaled - _prevDelta), maxAngle);
  if (engine::SceneObject* board = _board.get())
    board->transform().SetLocalRotation(glm::angleAxis(_angle * kDegToRad, glm::vec3(0, 1, 0)));
  SetSpeedVectorFromAngle();
  // The turn is taken once per physics step, summed over the drags since the last one: a
  // finger reported at 240 events a second turns the board as much per step as one
  // reported at 30.
  _pendingTurn += -scaled - _prevDelta;
  _prevDelta = -scaled;
}

void Player::ResetAngle() {
  _prevDelta = 0.0f;
}

void Player::Jump(bool /*isOnRidge*/) {
  if (_isJumping) return;
  const float impulse =
      _playerData->maxJumpSpeed * glm::length(_currentSpeedVector) / _playerData->maxSpeed;
  _rigidbody->AddForce(glm::vec3(0.0f, 0.0f, 1.0f) * impulse, engine::ForceMode::Impulse);
  _turnOffVelocity = true;
}

void Player::OnPhysicsStep() {
  if (ragdollDrawnWithRider_) {
    // The physics draws the ragdoll's bodies from this step on.
    ragdollDrawnWithRider_ = false;
    if (engine::SceneObject* ragdoll = _boardmanRagdoll.get())
      ragdoll->transform().ClearDrawnPose();
  }
  TakePendingTurn();
  if (isFinished_) {
    RunOut();
  } else {
    UpdateVelocity();
  }
  UpdateTrail();
}

void Player::RunOut() {
  // Past the finish line the rider brakes to a stop instead of riding the course out.
  glm::vec3 velocity = _rigidbody->velocity();
  const float planar = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
  if (planar <= 0.0f) return;
  const float braked =
      std::max(planar - _playerData->runOutDeceleration * engine().time().physicsStep(), 0.0f);
  velocity.x *= braked / planar;
  velocity.y *= braked / planar;
  _rigidbody->SetVelocity(velocity);
}

void Player::TakePendingTurn() {
  // The finger's travel in this step: none when no drag came, however seldom the screen
  // reports it.
  _turnVelocityCoefficient = _pendingTurn;
  if (_pendingTurn != 0.0f) turnSign_ = _pendingTurn > 0.0f ? 1.0f : -1.0f;
  _pendingTurn = 0.0f;
}

void Player::UpdateVelocity() {
  const glm::vec3 velocity = _rigidbody->velocity();
  const float maxSpeed = _playerData->maxSpeed;
  if (velocity.x * velocity.x + velocity.y * velocity.y < maxSpeed * maxSpeed)
    CalculateNewVelocity(velocity);
}

namespace {
// A steering report that turned the board by this much (degrees) slows the rider the most
// (down to speedTurningCoefficient of its speed); smaller turns slow it in proportion.
constexpr float kHardestTurn = 30.0f;
// The share of the remembered turn that fades in each physics step, so that the braking
// of a turn dies away over a few steps once the finger stops moving.
constexpr float kTurnFadePerStep = 0.25f;

// Unsigned angle in degrees between two vectors; 0 when either is zero.
float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  const float lengths = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (lengths < 1e-15f) return 0.0f;
  const float cosine = std::clamp(glm::dot(a, b) / lengths, -1.0f, 1.0f);
  return std::acos(cosine) * Player::kRadToDeg;
}
}  // namespace

void Player::CalculateNewVelocity(const glm::vec3& velocity) {
  const float step = engine().time().physicsStep();
  // Where the rider stands now: its planar speed, and whether it has left the snow.
  _prevSqrVelocity = velocity.x * velocity.x + velocity.y * velocity.y;
  _currentSpeedVector = velocity;
  _prevJumping = _isJumping;
  _isJumping = std::abs(velocity.z) > kAirborneSpeed;
  // In the air nothing is steered; the jump statistics get the distance of this step.
  if (_isJumping) {
    const glm::vec3 now = _rigidbody->velocity();
    onJump.Raise(std::sqrt(now.x * now.x + now.y * now.y) * step);
    return;
  }
  // The first step back on the ground ends the jump.
  if (_prevJumping) onJumpFinished.Raise();
  // A recent turn brakes the rider; the remembered turn then fades.
  const float c = std::cos(_angle * kDegToRad);
  const float turnFactor = std::max(1.0f - std::abs(_turnVelocityCoefficient / kHardestTurn) *
                                               (1.0f - _playerData->speedTurningCoefficient),
                                    0.0f);
  _turnVelocityCoefficient =
      _turnVelocityCoefficient + (0.0f - _turnVelocityCoefficient) * kTurnFadePerStep;
  // A dead rider is pulled towards standing still.
  if (_isDead) _speedVector = glm::vec3(0.0f);
  // Pull the planar velocity towards the board's heading, harder the straighter the board
  // points down the fall line.
  if (!_turnOffVelocity) {
    _currentSpeedVector.x *= turnFactor;
    _currentSpeedVector.y *= turnFactor;
    const float k =
        (c * _playerData->speedToAngleCoefficient + (1.0f - _playerData->speedToAngleCoefficient)) *
        _playerData->accelarationCoefficient;
    _currentSpeedVector.x = _currentSpeedVector.x + (_speedVector.x - _currentSpeedVector.x) * k;
    _currentSpeedVector.y = _currentSpeedVector.y + (_speedVector.y - _currentSpeedVector.y) * k;
  }
  // How far the velocity turns in this step (the rider's turn animation), then apply it: a
  // kinematic rider is moved, a dynamic one gets the velocity.
  _angleChange = AngleBetween(_rigidbody->velocity(), _currentSpeedVector);
  if (_rigidbody->isKinematic()) {
    _rigidbody->MovePosition(_rigidbody->position() + _currentSpeedVector * step);
  } else {
    _rigidbody->SetVelocity(_currentSpeedVector);
  }
}

void Player::OnAfterFrame() {
  UpdateSlidingEffects();
  UpdateAnimation();
  UpdateBoardPosition();
  UpdateDetectedCheckpoints();
  DrawRagdollWithRider();
}

void Player::UpdateVelocityAngle() {
  glm::vec3 n = _rigidbody->velocity();
  const float length = glm::length(n);
  n = length > 0.0f ? n / length : glm::vec3(0.0f);
  _velocityAngle = std::atan2(n.x, -n.y) * kRadToDeg - _angle;
}

void Player::UpdateBoardPosition() {
  engine::SceneObject* collider = _boardCollider.get();
  if (!collider) return;
  collider->transform().SetLocalPosition(glm::vec3(0.0f));
  collider->transform().SetLocalRotation(engine::Transform::QuatFromEuler({90.0f, 0.0f, 0.0f}));
}

}  // namespace Kestrel::Core::Entities
