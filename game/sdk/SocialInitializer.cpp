#include "game/sdk/SocialInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::SDK {

void SocialInitializer::OnCreate() {
  engine().RequireSystem<ServiceHub>().SocialInitialize();
}

}  // namespace Tarnwick::SDK
