/*
 * Keeps a text level with the player on the chosen axes. StartChasing stores both transforms and
 * starts a routine that moves the text once per physics step, while OnAfterFrame adjusts where it
 * is drawn. StopChasing ends both, and the player's finish action triggers it too.
 */
#include "game/core/entities/ChasingText.h"

#include "engine/core/Transform.h"
#include "game/core/entities/Player.h"

namespace Kestrel::Core::Entities {

void ChasingText::Describe(engine::TypeBuilder<ChasingText>& t) {
  t.Field("_targetPositionX", &ChasingText::_targetPositionX)
      .Field("_targetPositionY", &ChasingText::_targetPositionY)
      .Field("_targetPositionZ", &ChasingText::_targetPositionZ)
      .Operation("StopChasing", &ChasingText::StopChasing);
}

void ChasingText::StartChasing(Player& target) {
  _player = &target;
  target.onFinishAction.Subscribe(this, &ChasingText::StopChasing);
  _playerTransform = &target.transform();
  _textTransform = &transform();
  position_ = glm::vec3(0.0f);
  chasing_ = true;
  // Started last, because Chasing uses both transforms without a null check.
  StartRoutine(Chasing());
}

void ChasingText::StopChasing() {
  chasing_ = false;
  StopAllRoutines();
}

// Carries the rider's gap between drawn and actual position over to the text: a rider at x 10
// drawn at 10.4 shifts a text chasing on X by 0.4.
void ChasingText::OnAfterFrame() {
  if (!chasing_ || !_playerTransform || !_textTransform) return;
  const glm::vec3 offset = _playerTransform->drawnPosition() - _playerTransform->position();
  const glm::vec3 chased(_targetPositionX ? offset.x : 0.0f, _targetPositionY ? offset.y : 0.0f,
                         _targetPositionZ ? offset.z : 0.0f);
  _textTransform->SetDrawnPosition(_textTransform->position() + chased);
}

engine::Routine ChasingText::Chasing() {
  while (true) {
    const glm::vec3 rider = _playerTransform->position();
    const glm::vec3 own = _textTransform->position();
    // An axis that is not chased is written back from the text's own current position, so it stays
    // put.
    position_ = glm::vec3(_targetPositionX ? rider.x : own.x, _targetPositionY ? rider.y : own.y,
                          _targetPositionZ ? rider.z : own.z);
    _textTransform->SetPosition(position_);
    co_await engine::NextPhysicsStep();
  }
}

}  // namespace Kestrel::Core::Entities
