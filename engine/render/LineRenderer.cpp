/*
 * Registers the line with the render system on enable, and unregisters it through the pointer kept
 * from then.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void LineRenderer::OnEnable() {
  system_ = &engine().RequireSystem<RenderSystem>();
  system_->Register(*this);
}

void LineRenderer::OnDisable() {
  if (system_) system_->Unregister(*this);
}

}  // namespace engine
