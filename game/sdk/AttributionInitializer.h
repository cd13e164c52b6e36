#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Tarnwick::SDK {

// Starts the attribution service before the first frame with the app token of the
// platform the game runs as.
class AttributionInitializer : public engine::Component {
  FALLLINE_COMPONENT(AttributionInitializer)

 public:
  // App tokens are secrets of the app: content settings, never logged in the clear.
  std::string _androidToken;
  std::string _iosToken;

  // Configures the service for production with `appToken`, gives it its object in the
  // scene and starts it. An empty token is handed on as it is.
  void InitAttribution(const std::string& appToken);

  void OnStart() override;

  static void Describe(engine::TypeBuilder<AttributionInitializer>& t) {
    t.Field("_androidToken", &AttributionInitializer::_androidToken)
        .Field("_iosToken", &AttributionInitializer::_iosToken);
  }
};

}  // namespace Tarnwick::SDK
