/*
 * Registers a shared empty handler with the service hub and starts ad mediation, if the hub
 * permits services.
 */
#include "game/sdk/AdMediationInitializer.h"

#include <optional>

#include "engine/core/Engine.h"

namespace Tarnwick::SDK {

const std::shared_ptr<const ServiceHub::AdMediationHandler>&
AdMediationInitializer::InitEndHandler() {
  static const std::shared_ptr<const ServiceHub::AdMediationHandler> handler =
      std::make_shared<const ServiceHub::AdMediationHandler>([] {});
  return handler;
}

void AdMediationInitializer::OnCreate() {
  ServiceHub& hub = engine().RequireSystem<ServiceHub>();
  if (!hub.MayStartServices()) return;
  // Registered before initialising, so the handler is in place whenever the end is reported.
  hub.AdMediationAddInitEndHandler(InitEndHandler());
  hub.AdMediationInitialize(std::nullopt);
}

}  // namespace Tarnwick::SDK
