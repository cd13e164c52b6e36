#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class RenderSystem;

// A mesh rewritten at run time (the snow trail), drawn with `material` at the object's
// transform, from both sides. Setting data copies into buffers that keep their capacity,
// so rewriting a mesh of a steady size allocates nothing, here or on the GPU.
//   {"type": "DynamicMesh", "material": "materials/trail.json"}
class DynamicMesh : public Component {
  FALLLINE_COMPONENT(DynamicMesh)

 public:
  Material* material = nullptr;

  static void Describe(TypeBuilder<DynamicMesh>& t) { t.Field("material", &DynamicMesh::material); }

  // Replaces the whole mesh and recomputes the bounds. Normals and uvs may be empty (smooth
  // normals are computed, uvs read as 0). Returns false, logs, and empties the mesh when
  // the arrays do not fit together.
  bool SetData(std::span<const glm::vec3> vertices, std::span<const int32_t> triangles,
               std::span<const glm::vec3> normals = {}, std::span<const glm::vec2> uvs = {});

  // One array at a time, in any order; the mesh is checked when it is drawn and skipped
  // (with one log line) while the arrays disagree. SetVertices recomputes the bounds.
  // Room for this many vertices (and normals and UVs) and triangle indices, so that a mesh
  // that grows to them (a trail) does not allocate on the way.
  void Reserve(size_t vertices, size_t triangleIndices);
  void SetVertices(std::span<const glm::vec3> vertices);
  void SetTriangles(std::span<const int32_t> triangles);
  void SetNormals(std::span<const glm::vec3> normals);
  void SetUVs(std::span<const glm::vec2> uvs);
  void RecalculateBounds();
  void Clear();

  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<int32_t>& triangles() const { return triangles_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  const std::vector<glm::vec2>& uvs() const { return uvs_; }
  // Computed when first asked for after a change: a trail changes every frame, and only
  // the renderer asks.
  const Bounds& bounds() const {
    if (boundsStale_) {
      bounds_ = Bounds::Of(vertices_);
      boundsStale_ = false;
    }
    return bounds_;
  }
  // Grows with every change; the renderer uploads when it differs from what it has.
  uint64_t version() const { return version_; }

  void SetColor(const glm::vec4& color) {
    colorOverride_ = color;
    hasColorOverride_ = true;
  }
  void ResetColor() { hasColorOverride_ = false; }
  glm::vec4 color() const {
    if (hasColorOverride_) return colorOverride_;
    return material ? material->color : glm::vec4(1.0f);
  }

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<int32_t> triangles_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uvs_;
  mutable Bounds bounds_;
  mutable bool boundsStale_ = false;
  uint64_t version_ = 1;
  RenderSystem* system_ = nullptr;
  glm::vec4 colorOverride_{1.0f};
  bool hasColorOverride_ = false;
};

}  // namespace engine
