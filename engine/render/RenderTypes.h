#pragma once

#include "engine/content/TypeRegistry.h"

namespace engine {

// Adds the render module's content types (Camera, MeshRenderer, DynamicMesh, LineRenderer,
// ParticleEmitter, DirectionalLight, Mesh, Material, Texture) and the ".png" file loader
// that makes Textures.
void RegisterRenderTypes(TypeRegistry& types);

}  // namespace engine
