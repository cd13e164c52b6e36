#pragma once

#include "engine/core/Component.h"

namespace Kestrel::Core::Entities {

// A solid hazard: the rider hitting it dies.
class DeathObject : public engine::Component {
  FALLLINE_COMPONENT(DeathObject)

 public:
  void OnContactBegin(const engine::Collision& collision) override;

  static void Describe(engine::TypeBuilder<DeathObject>&) {}
};

}  // namespace Kestrel::Core::Entities
