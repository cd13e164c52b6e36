#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class RenderSystem;

// Draws a mesh with a material at its object's transform.
//   {"type": "MeshRenderer", "primitive": "Box", "mesh": "meshes/rock.json",
//    "material": "materials/snow.json", "castShadow": true}
// `mesh` wins over `primitive` when both are given; no material draws plain white, lit.
// castShadow lays a soft blob shadow (the size of the mesh's bounds) along the light
// onto everything else.
class MeshRenderer : public Component {
  FALLLINE_COMPONENT(MeshRenderer)

 public:
  PrimitiveType primitive = PrimitiveType::Box;
  Mesh* mesh = nullptr;
  Material* material = nullptr;
  bool castShadow = false;

  static void Describe(TypeBuilder<MeshRenderer>& t) {
    t.Field("primitive", &MeshRenderer::primitive)
        .Field("mesh", &MeshRenderer::mesh)
        .Field("material", &MeshRenderer::material)
        .Field("castShadow", &MeshRenderer::castShadow);
  }

  // This renderer's own colour (sRGB, alpha used by transparent materials) in place of the
  // material's; the shared material asset is left as it is.
  void SetColor(const glm::vec4& color) {
    colorOverride_ = color;
    hasColorOverride_ = true;
  }
  // Back to the material's colour.
  void ResetColor() { hasColorOverride_ = false; }
  glm::vec4 color() const {
    if (hasColorOverride_) return colorOverride_;
    return material ? material->color : glm::vec4(1.0f);
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderSystem;
  RenderSystem* system_ = nullptr;
  // The renderer's note of how long this mesh has stood still: still meshes are merged
  // with their neighbours. stillId_ names the current still spell (0 while moving).
  glm::mat4 lastModel_{0.0f};
  glm::vec4 lastColor_{-1.0f};
  const void* lastLook_[2] = {nullptr, nullptr};  // mesh and material
  uint64_t lastShape_ = 0;                        // the mesh's version, or the primitive
  uint32_t stillFrames_ = 0;
  uint64_t stillId_ = 0;
  glm::vec4 colorOverride_{1.0f};
  bool hasColorOverride_ = false;
};

}  // namespace engine
