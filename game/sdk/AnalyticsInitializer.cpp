#include "game/sdk/AnalyticsInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

void AnalyticsInitializer::OnCreate() {
  engine().RequireSystem<Tarnwick::SDK::ServiceHub>().AnalyticsInitialize();
  if (_analyticsObject) scene().Instantiate(*_analyticsObject, &object());
}
