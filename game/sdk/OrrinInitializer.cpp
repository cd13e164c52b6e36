/*
 * Reports the game start through the hub, unless the scene that first started services has
 * unloaded.
 */
#include "game/sdk/OrrinInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::SDK {

void OrrinInitializer::OnStart() {
  ServiceHub& hub = engine().RequireSystem<ServiceHub>();
  if (hub.MayStartServices()) hub.PublisherGameStart();
}

}  // namespace Tarnwick::SDK
