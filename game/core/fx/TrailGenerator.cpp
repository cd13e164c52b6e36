/*
 * Grows a ribbon mesh behind a moving object, one pair of edge vertices at a time. OnAfterFrame
 * drives it: on the ground it calls TryGenerate, which measures the distance gone, appends to the
 * four arrays, trims the tail and hands the result to the mesh. The two remembered positions
 * decide when the next pair is due, so they are updated after TryGenerate has compared against
 * them. OnEnable empties the arrays and the mesh, which is how a ribbon is restarted.
 */
#include "game/core/fx/TrailGenerator.h"

#include <glm/geometric.hpp>

#include <span>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "game/core/fx/ArrayExtensions.h"

namespace Kestrel::Core::FX {

using Plinth::ArrayExtensions::ArrayExtensionsMethods;

void TrailGenerator::Describe(engine::TypeBuilder<TrailGenerator>& t) {
  t.Field("trailWidth", &TrailGenerator::trailWidth)
      .Field("minDistance", &TrailGenerator::minDistance)
      .Field("maxSegmentsCount", &TrailGenerator::maxSegmentsCount)
      .Range(0, 100000)
      .Field("blendTime", &TrailGenerator::blendTime)
      .Field("fadeLength", &TrailGenerator::fadeLength)
      .Range(0, 100000)
      .Field("meshFilter", &TrailGenerator::meshFilter)
      .Field("textureTilingMultiplier", &TrailGenerator::textureTilingMultiplier)
      .Operation("ReinitializeArrays", &TrailGenerator::ReinitializeArrays);
}

std::string TrailGenerator::CheckContent() const {
  if (!meshFilter) return "TrailGenerator needs meshFilter";
  return {};
}

void TrailGenerator::OnCreate() {
  // Room for a full ribbon and a few landing gaps; more gaps grow the arrays now and then.
  const size_t pairs = static_cast<size_t>(maxSegmentsCount > 0 ? maxSegmentsCount : 0) + 8;
  // The scratch arrays get the same room as the live ones because the two trade places on every
  // swap. With maxSegmentsCount at 50 that is 58 pairs: 116 vertices and 348 indices.
  for (auto* v : {&vertices_, &normals_, &scratchVec3_}) v->reserve(2 * pairs);
  uv_.reserve(2 * pairs);
  scratchVec2_.reserve(2 * pairs);
  triangles_.reserve(6 * pairs);
  scratchInt_.reserve(6 * pairs);
  if (engine::DynamicMesh* mesh = meshFilter.get()) mesh->Reserve(2 * pairs, 6 * pairs);
  lastCenterPosition_ = transform().position();
}

// Keeps the remembered positions and afterJumpTicks, so only the drawn ribbon starts afresh.
void TrailGenerator::OnEnable() {
  ReinitializeArrays();
  if (engine::DynamicMesh* mesh = meshFilter.get()) mesh->Clear();
}

void TrailGenerator::ReinitializeArrays() {
  segments_ = 0;
  vertices_.clear();
  triangles_.clear();
  normals_.clear();
  uv_.clear();
}

void TrailGenerator::OnAfterFrame() {
  if (isJumping) return;  // frozen in the air: positionLastFrame keeps the take-off
  if (TryGenerate() || !lastCenterPosition_) lastCenterPosition_ = transform().drawnPosition();
  positionLastFrame_ = transform().drawnPosition();
}

bool TrailGenerator::TryGenerate() {
  // positionLastFrame_ is empty until the first grounded frame has ended, so that frame lays
  // nothing.
  if (!lastCenterPosition_ || !positionLastFrame_) return false;
  const engine::Transform& self = transform();
  const glm::vec3 position = self.drawnPosition();
  // Both distances must be short to skip. At 0.04 units a frame and a minDistance of 0.1, the
  // third frame lays a pair, 0.12 from the last one.
  if (glm::length(position - *lastCenterPosition_) < minDistance &&
      glm::length(position - *positionLastFrame_) < minDistance) {
    return false;
  }

  engine::Log& log = engine().log();
  const std::array<glm::vec3, 2> pair{position + leftPoint, position + rightPoint};
  ArrayExtensionsMethods::ConcatManyInto(vertices_, pair, scratchVec3_);
  // Vertices and normals share scratchVec3_, so each swap has to come before the next call writes
  // there.
  std::swap(vertices_, scratchVec3_);
  const glm::vec3 up = self.up();
  const std::array<glm::vec3, 2> ups{up, up};
  ArrayExtensionsMethods::ConcatManyInto(normals_, ups, scratchVec3_);
  std::swap(normals_, scratchVec3_);
  const std::array<glm::vec2, 2> uvs{glm::vec2(0.0f, currentUVx_),
                                     glm::vec2(textureTilingMultiplier, currentUVx_)};
  ArrayExtensionsMethods::ConcatManyInto(uv_, uvs, scratchVec2_);
  std::swap(uv_, scratchVec2_);

  // The previous pair's left vertex; none after the arrays were emptied, and then the pair
  // stays unjoined without using up afterJumpTicks.
  const auto base = static_cast<int32_t>(vertices_.size()) - 4;
  if (base >= 0) {
    if (afterJumpTicks != 0) {
      --afterJumpTicks;  // a new strip starts here
    } else {
      const std::array<int32_t, 6>& pattern = isReversed ? trisPatternReversed : trisPattern;
      // The third pair makes six vertices, so base is 2 and trisPattern becomes 2, 4, 3, 3, 4, 5.
      for (size_t i = 0; i < pattern.size(); ++i) quad_[i] = pattern[i] + base;
      ArrayExtensionsMethods::ConcatArraysInto(triangles_, std::span(&quad_, 1), scratchInt_);
      std::swap(triangles_, scratchInt_);
      ++segments_;
    }

    // Never drops the only quad, and at most one pair and one quad per pair laid.
    if (segments_ > maxSegmentsCount && triangles_.size() > 6) {
      ArrayExtensionsMethods::TrimFromIndexInto(vertices_, 2, scratchVec3_, log);
      std::swap(vertices_, scratchVec3_);
      ArrayExtensionsMethods::TrimFromIndexInto(normals_, 2, scratchVec3_, log);
      std::swap(normals_, scratchVec3_);
      ArrayExtensionsMethods::TrimFromIndexInto(uv_, 2, scratchVec2_, log);
      std::swap(uv_, scratchVec2_);
      ArrayExtensionsMethods::TrimFromIndexInto(triangles_, 6, scratchInt_, log);
      std::swap(triangles_, scratchInt_);
      // Two vertices left the front, so every remaining index moves down by two; otherwise the
      // quads would join the wrong corners.
      for (int32_t& index : triangles_) index -= 2;
      --segments_;
    }
  }

  if (engine::DynamicMesh* mesh = meshFilter.get()) {
    mesh->SetVertices(vertices_);
    mesh->SetTriangles(triangles_);
    mesh->SetNormals(normals_);
    mesh->SetUVs(uv_);
    mesh->RecalculateBounds();
  }
  return true;
}

}  // namespace Kestrel::Core::FX
