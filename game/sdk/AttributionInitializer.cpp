#include "game/sdk/AttributionInitializer.h"

#include "engine/core/Engine.h"
#include "game/sdk/AttributionAgent.h"
#include "game/sdk/ServiceHub.h"

namespace Tarnwick::SDK {

void AttributionInitializer::OnStart() {
  if (!engine().RequireSystem<ServiceHub>().MayStartServices()) return;
  // Every build of the game, the desktop development build included, counts as the
  // Android build for attribution, so the iOS token is never read.
  InitAttribution(_androidToken);
}

void AttributionInitializer::InitAttribution(const std::string& appToken) {
  ServiceHub& hub = engine().RequireSystem<ServiceHub>();
  AttributionConfig config(appToken, AttributionEnvironment::Production,
                           /*allowSuppressLogLevel=*/true);
  config.SetLogLevel(AttributionLogLevel::Info);
  config.SetSendInBackground(true);

  engine::SceneObject& agent = scene().CreateObject(std::string(AttributionAgent::kProductName));
  agent.AddComponent<AttributionAgent>();
  scene().Attach(agent);

  hub.AttributionAddCallbackParameter("foo", "bar");
  hub.AttributionStart(config);
}

}  // namespace Tarnwick::SDK
