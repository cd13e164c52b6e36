#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace Tarnwick::SDK {

// The attribution service's own component: the service expects one object named after
// the product to carry it. The stand-in keeps its state in the ServiceHub, so this only
// marks the object.
class AttributionAgent : public engine::Component {
  FALLLINE_COMPONENT(AttributionAgent)

 public:
  static constexpr std::string_view kProductName = "AttributionAgent";

  static void Describe(engine::TypeBuilder<AttributionAgent>&) {}
};

}  // namespace Tarnwick::SDK
