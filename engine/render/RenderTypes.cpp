/*
 * Registers the render module's component and asset types with a TypeRegistry and ties ".png"
 * files to a loader that produces Texture assets.
 */
#include "engine/render/RenderTypes.h"

#include <stdexcept>

#include "engine/render/Camera.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"

namespace engine {

void RegisterRenderTypes(TypeRegistry& types) {
  types.Add<Camera>()
      .Add<MeshRenderer>()
      .Add<DynamicMesh>()
      .Add<LineRenderer>()
      .Add<ParticleEmitter>()
      .Add<DirectionalLight>()
      .Add<Mesh>()
      .Add<Material>()
      .Add<Texture>();
  types.AddFileLoader(".png", TypeOf<Texture>(), [](const std::filesystem::path& file) {
    auto texture = std::make_unique<Texture>();
    std::string error;
    // A failed load becomes an exception carrying the loader's message, so this lambda hands back
    // either a filled Texture or nothing at all.
    if (!LoadImageFileLazily(file, texture->image, &error)) throw std::runtime_error(error);
    return std::unique_ptr<Asset>(std::move(texture));
  });
}

}  // namespace engine
