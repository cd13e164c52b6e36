#pragma once

#include "engine/core/Component.h"

namespace Kestrel::Core::Entities {

class Player;

// Sits on the rider's 2D collider object (tagged "Player") and passes ridge requests on to
// the rider it belongs to.
class PlayerCollider : public engine::Component {
  FALLLINE_COMPONENT(PlayerCollider)

 public:
  engine::Ref<Player> player;  // required

  void SetPlayerToJump(bool isOnRidge);

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<PlayerCollider>& t);
};

}  // namespace Kestrel::Core::Entities
