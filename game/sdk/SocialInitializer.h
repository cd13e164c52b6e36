#pragma once

#include "engine/core/Component.h"

namespace Tarnwick::SDK {

// Starts the social service at creation; the game waits for nothing from it.
class SocialInitializer : public engine::Component {
  FALLLINE_COMPONENT(SocialInitializer)

 public:
  void OnCreate() override;

  static void Describe(engine::TypeBuilder<SocialInitializer>&) {}
};

}  // namespace Tarnwick::SDK
