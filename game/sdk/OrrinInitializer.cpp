#include "game/sdk/OrrinInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::SDK {

void OrrinInitializer::OnStart() {
  engine().RequireSystem<ServiceHub>().PublisherGameStart();
}

}  // namespace Tarnwick::SDK
