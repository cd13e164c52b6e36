#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace Kestrel::Core::FX {

// Turns its object about a local axis on game time: a checkpoint's glow, a flag.
class Spin : public engine::Component {
  FALLLINE_COMPONENT(Spin)

 public:
  glm::vec3 axis{0.0f, 0.0f, 1.0f};
  float degreesPerSecond = 90.0f;

  void OnFrame() override;

  static void Describe(engine::TypeBuilder<Spin>& t) {
    t.Field("axis", &Spin::axis).Field("degreesPerSecond", &Spin::degreesPerSecond);
  }
};

}  // namespace Kestrel::Core::FX
