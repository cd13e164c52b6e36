#pragma once

#include "engine/core/Component.h"

namespace Kestrel::Core::Entities {

// A 2D trigger zone in the course plane that launches jumps. The rider's 2D collider asks
// for a jump both on entering and on leaving; the rider refuses while airborne.
class Ridge : public engine::Component {
  FALLLINE_COMPONENT(Ridge)

 public:
  void OnTriggerBegin2D(engine::Collider2D& other) override { CheckPlayerAndJump(other, true); }
  void OnTriggerEnd2D(engine::Collider2D& other) override { CheckPlayerAndJump(other, false); }

  static void Describe(engine::TypeBuilder<Ridge>&) {}

 private:
  void CheckPlayerAndJump(engine::Collider2D& collision, bool isEnteringRidge);
};

}  // namespace Kestrel::Core::Entities
