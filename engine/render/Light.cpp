/*
 * Registers the light with the render system while it is enabled, and works out its direction from
 * the object's transform at each call.
 */
#include "engine/render/Light.h"

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

glm::vec3 DirectionalLight::direction() const {
  return glm::normalize(transform().forward());
}

void DirectionalLight::OnEnable() {
  system_ = &engine().RequireSystem<RenderSystem>();
  system_->Register(*this);
}

void DirectionalLight::OnDisable() {
  if (system_) system_->Unregister(*this);
}

}  // namespace engine
