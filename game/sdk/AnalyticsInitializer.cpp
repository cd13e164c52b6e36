/*
 * Starts analytics through the service hub and then adds its object; when the hub refuses, neither
 * happens.
 */
#include "game/sdk/AnalyticsInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

void AnalyticsInitializer::OnCreate() {
  Tarnwick::SDK::ServiceHub& hub = engine().RequireSystem<Tarnwick::SDK::ServiceHub>();
  if (!hub.MayStartServices()) return;
  hub.AnalyticsInitialize();
  if (_analyticsObject) scene().Instantiate(*_analyticsObject, &object());
}
