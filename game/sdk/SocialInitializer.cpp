/*
 * Starts the social service through the hub, unless the scene that first started services has
 * unloaded.
 */
#include "game/sdk/SocialInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::SDK {

void SocialInitializer::OnCreate() {
  ServiceHub& hub = engine().RequireSystem<ServiceHub>();
  if (hub.MayStartServices()) hub.SocialInitialize();
}

}  // namespace Tarnwick::SDK
