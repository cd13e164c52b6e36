#pragma once

#include "engine/core/Component.h"

namespace Kestrel::Core::Sound {
class PlayRandomSound;
}

namespace Kestrel::Core::Entities {

// One piece of a breakable: every solid contact of the piece asks its sound player for a
// sound (the player's delay decides whether one plays).
class DestroyableObjectPart : public engine::Component {
  FALLLINE_COMPONENT(DestroyableObjectPart)

 public:
  engine::Ref<Sound::PlayRandomSound> randomSound;  // optional

  void OnContactBegin(const engine::Collision& collision) override;

  static void Describe(engine::TypeBuilder<DestroyableObjectPart>& t);
};

}  // namespace Kestrel::Core::Entities
