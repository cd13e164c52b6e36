/*
 * Registers the mesh renderer with the render system on enable; disabling before any enable does
 * nothing, as system_ is still null.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void MeshRenderer::OnEnable() {
  system_ = &engine().RequireSystem<RenderSystem>();
  system_->Register(*this);
}

void MeshRenderer::OnDisable() {
  if (system_) system_->Unregister(*this);
}

}  // namespace engine
