#include "engine/render/DynamicMesh.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

bool DynamicMesh::SetData(std::span<const glm::vec3> vertices, std::span<const int32_t> triangles,
                          std::span<const glm::vec3> normals, std::span<const glm::vec2> uvs) {
  const std::string problem =
      ValidateMeshArrays(vertices.size(), triangles, normals.size(), uvs.size());
  if (!problem.empty()) {
    engine().log().Error("DynamicMesh {}: {}", object().Path(), problem);
    Clear();
    return false;
  }
  vertices_.assign(vertices.begin(), vertices.end());
  triangles_.assign(triangles.begin(), triangles.end());
  normals_.assign(normals.begin(), normals.end());
  uvs_.assign(uvs.begin(), uvs.end());
  bounds_ = Bounds::Of(vertices_);
  ++version_;
  return true;
}

void DynamicMesh::SetVertices(std::span<const glm::vec3> vertices) {
  vertices_.assign(vertices.begin(), vertices.end());
  bounds_ = Bounds::Of(vertices_);
  ++version_;
}

void DynamicMesh::SetTriangles(std::span<const int32_t> triangles) {
  triangles_.assign(triangles.begin(), triangles.end());
  ++version_;
}

void DynamicMesh::SetNormals(std::span<const glm::vec3> normals) {
  normals_.assign(normals.begin(), normals.end());
  ++version_;
}

void DynamicMesh::SetUVs(std::span<const glm::vec2> uvs) {
  uvs_.assign(uvs.begin(), uvs.end());
  ++version_;
}

void DynamicMesh::RecalculateBounds() {
  bounds_ = Bounds::Of(vertices_);
}

void DynamicMesh::Clear() {
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
  uvs_.clear();
  bounds_ = {};
  ++version_;
}

void DynamicMesh::OnEnable() {
  system_ = &engine().RequireSystem<RenderSystem>();
  system_->Register(*this);
}

void DynamicMesh::OnDisable() {
  if (system_) system_->Unregister(*this);
}

}  // namespace engine
