// How the rider shows its motion: snow from the board's edges, the model's animation and
// the outline the snow ribbon follows.

#include "engine/core/Engine.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

namespace {

constexpr float kAnimationSmoothing = 0.15f;  // of the way to the target, per rendered frame

void SetRates(const std::vector<engine::ParticleEmitter*>& emitters, float rate) {
  for (engine::ParticleEmitter* emitter : emitters)
    if (emitter) emitter->SetEmissionRate(rate);
}

}  // namespace

void Player::SetupParticles() {
  auto take = [](const std::vector<engine::Ref<engine::ParticleEmitter>>& emitters,
                 std::vector<engine::ParticleEmitter*>& controls) {
    controls.resize(emitters.size());
    for (size_t i = 0; i < emitters.size(); ++i) controls[i] = emitters[i].get();
  };
  take(_boardParticlesLeft, _boardParticlesLeftEmmision);
  take(_boardParticlesRight, _boardParticlesRightEmmision);
}

void Player::UpdateSlidingEffects() {
  // The last velocity step took planar speed away.
  const bool braking =
      _prevSqrVelocity > glm::dot(_currentSpeedVector, _currentSpeedVector) && !_isDead;
  if (_isJumping) {
    SetRates(_boardParticlesLeftEmmision, 0.0f);
    SetRates(_boardParticlesRightEmmision, 0.0f);
    return;
  }
  UpdateVelocityAngle();
  if (FX::SlideTrail* trail = slideTrail.get()) trail->SetTrailLength(_velocityAngle, _angle);

  const Data::PlayerData& data = *_playerData;
  const float fill = _prevSqrVelocity / (data.maxSpeed * data.maxSpeed);
  const float base = fill * data.particlesBaseEmission;
  // The edge on the side the board is turned to sprays hardest while the rider slows down.
  SetRates(_boardParticlesLeftEmmision,
           braking && _angle > 0.0f ? data.particlesMaxEmission : base);
  SetRates(_boardParticlesRightEmmision,
           braking && _angle < 0.0f ? data.particlesMaxEmission : base);
}

void Player::UpdateAnimation() {
  _angleChangeAnimated += (_angleChange * turnSign_ - _angleChangeAnimated) * kAnimationSmoothing;
  const float jumpTarget = _isJumping ? 1.0f : 0.0f;
  _jumpAnimated += (jumpTarget - _jumpAnimated) * kAnimationSmoothing;
  if (engine::Animator* animator = _animator.get()) {
    animator->SetFloat(Data::GameCostants::playerJump, _jumpAnimated);
    animator->SetFloat(Data::GameCostants::playerSpeed, speed());
    animator->SetFloat(Data::GameCostants::playerTurn, _angleChangeAnimated);
  }
}

void Player::UpdateTrail() {
  if (!_isJumping && _prevJumping) {
    if (FX::SlideTrail* trail = slideTrail.get()) trail->CreateTrail(BoardPosition(), true);
    _prevJumping = false;
    _turnOffVelocity = false;
  }
  if (FX::SlideTrail* trail = slideTrail.get()) trail->SetIsJumping(_isJumping);
}

glm::vec3 Player::BoardPosition() const {
  const engine::SceneObject* board = _board.get();
  return board ? board->transform().position() : transform().position();
}

}  // namespace Kestrel::Core::Entities
