#pragma once

#include "engine/core/Component.h"

namespace Tarnwick::SDK {

// Reports the game start to the publisher's analytics service before the first frame.
class OrrinInitializer : public engine::Component {
  FALLLINE_COMPONENT(OrrinInitializer)

 public:
  void OnStart() override;

  static void Describe(engine::TypeBuilder<OrrinInitializer>&) {}
};

}  // namespace Tarnwick::SDK
