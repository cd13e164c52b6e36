/*
 * Holds mesh arrays that callers rewrite at run time and keeps the component registered with the
 * render system while enabled. Each setter copies its data and raises the version, which marks the
 * contents as changed. Bounds depend on the vertices alone, so only changes to those mark them
 * stale.
 */
#include "engine/render/DynamicMesh.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace {
// Copies `items` into `array`, growing its storage by at least half when it must grow: a
// mesh that gains a little every frame (a trail) reallocates only now and then.
template <typename T>
void AssignGrowing(std::vector<T>& array, std::span<const T> items) {
  // With capacity 100, 101 items reserve 150, while 400 items reserve exactly 400. `items` must
  // not view `array` itself, since reserving may free that storage.
  if (array.capacity() < items.size())
    array.reserve(std::max(items.size(), array.capacity() * 3 / 2));
  array.assign(items.begin(), items.end());
}
}  // namespace

bool DynamicMesh::SetData(std::span<const glm::vec3> vertices, std::span<const int32_t> triangles,
                          std::span<const glm::vec3> normals, std::span<const glm::vec2> uvs) {
  const std::string problem =
      ValidateMeshArrays(vertices.size(), triangles, normals.size(), uvs.size());
  // Checked before anything is copied, so a rejected call never leaves new arrays mixed with old
  // ones; the previous mesh is dropped too.
  if (!problem.empty()) {
    engine().log().Error("DynamicMesh {}: {}", object().Path(), problem);
    Clear();
    return false;
  }
  AssignGrowing(vertices_, vertices);
  AssignGrowing(triangles_, triangles);
  AssignGrowing(normals_, normals);
  AssignGrowing(uvs_, uvs);
  boundsStale_ = true;
  ++version_;
  return true;
}

void DynamicMesh::Reserve(size_t vertices, size_t triangleIndices) {
  // Contents stay the same, so the version does too.
  vertices_.reserve(vertices);
  normals_.reserve(vertices);
  uvs_.reserve(vertices);
  triangles_.reserve(triangleIndices);
}

void DynamicMesh::SetVertices(std::span<const glm::vec3> vertices) {
  AssignGrowing(vertices_, vertices);
  boundsStale_ = true;
  ++version_;
}

void DynamicMesh::SetTriangles(std::span<const int32_t> triangles) {
  AssignGrowing(triangles_, triangles);
  ++version_;
}

void DynamicMesh::SetNormals(std::span<const glm::vec3> normals) {
  AssignGrowing(normals_, normals);
  ++version_;
}

void DynamicMesh::SetUVs(std::span<const glm::vec2> uvs) {
  AssignGrowing(uvs_, uvs);
  ++version_;
}

void DynamicMesh::RecalculateBounds() {
  // Only marks them; the next bounds() call does the work.
  boundsStale_ = true;
}

void DynamicMesh::Clear() {
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
  uvs_.clear();
  bounds_ = {};
  // The empty bounds set above are already right for no vertices.
  boundsStale_ = false;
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
