#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace Kestrel::Core::Entities {

class Player;

// A course text that, once set chasing, follows the rider's world position on the chosen
// axes after every physics step, until the rider finishes. It is drawn where it would be
// from where the rider is drawn, so that it keeps with the rider between steps.
class ChasingText : public engine::Component {
  FALLLINE_COMPONENT(ChasingText)

 public:
  bool _targetPositionX = false;
  bool _targetPositionY = false;
  bool _targetPositionZ = false;

  const glm::vec3& position() const { return position_; }  // last placement, world units

  // Each call subscribes StopChasing to the rider's finish once more.
  void StartChasing(Player& target);
  void StopChasing();
  void OnAfterFrame() override;

  static void Describe(engine::TypeBuilder<ChasingText>& t);

 private:
  engine::Routine Chasing();

  engine::Ref<Player> _player;
  engine::Transform* _playerTransform = nullptr;
  engine::Transform* _textTransform = nullptr;
  glm::vec3 position_{0.0f};
  bool chasing_ = false;
};

}  // namespace Kestrel::Core::Entities
