#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::SDK {

// Starts the ad mediation service at creation, with no ad unit ids of its own. The game
// reads nothing back, so the handler of the end of initialisation does nothing.
class AdMediationInitializer : public engine::Component {
  FALLLINE_COMPONENT(AdMediationInitializer)

 public:
  // Made on first use and shared by every initializer; each creation in the scene that
  // starts the services registers it again.
  static const std::shared_ptr<const ServiceHub::AdMediationHandler>& InitEndHandler();

  void OnCreate() override;

  static void Describe(engine::TypeBuilder<AdMediationInitializer>&) {}
};

}  // namespace Tarnwick::SDK
