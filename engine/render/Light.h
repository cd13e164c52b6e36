#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

class RenderSystem;

// The sun: light travelling along the object's forward (+Z). The first enabled one lights
// the scene; with none, a soft light from above and behind the camera stands in.
class DirectionalLight : public Component {
  FALLLINE_COMPONENT(DirectionalLight)

 public:
  glm::vec4 color{1.0f, 0.97f, 0.92f, 1.0f};  // sRGB
  float intensity = 1.0f;
  glm::vec4 ambientColor{0.56f, 0.63f, 0.75f, 1.0f};  // sRGB, light from the sky on every side

  static void Describe(TypeBuilder<DirectionalLight>& t) {
    t.Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("ambientColor", &DirectionalLight::ambientColor);
  }

  // The direction the light travels, in world space (unit length).
  glm::vec3 direction() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderSystem* system_ = nullptr;
};

}  // namespace engine
