#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/DynamicMesh.h"

namespace Kestrel::Core::FX {

// The ribbon the board leaves in the snow. Each time its object (which moves with the board)
// has gone `minDistance`, it lays a left and a right vertex at its position as drawn (so the
// ribbon ends at the board on the screen) plus
// `leftPoint` / `rightPoint` and joins them to the previous pair with a quad. It keeps at
// most `maxSegmentsCount` quads, dropping the oldest pair and quad from the tail. Nothing is
// laid while `isJumping`, and `afterJumpTicks` coming pairs are left unjoined, so a jump
// leaves a gap. The slide trail outline writes the offsets, the flags and the width.
//
// `meshFilter` must sit at the world origin without rotation or scale: the vertices are
// world positions.
//   {"type": "TrailGenerator", "meshFilter": "Trail/Mesh", "minDistance": 0.1,
//    "maxSegmentsCount": 50, "textureTilingMultiplier": 1}
class TrailGenerator : public engine::Component {
  FALLLINE_COMPONENT(TrailGenerator)

 public:
  // Quad corners: 0 previous left, 1 previous right, 2 new left, 3 new right. Both patterns
  // wind the same way and differ in the diagonal.
  static constexpr std::array<int32_t, 6> trisPattern{0, 2, 1, 1, 2, 3};
  static constexpr std::array<int32_t, 6> trisPatternReversed{0, 2, 3, 0, 3, 1};

  // Content.
  float trailWidth = 1.0f;        // world units; the offsets carry the width, generation ignores it
  float minDistance = 0.1f;       // world units of travel before the next pair
  int32_t maxSegmentsCount = 50;  // quads kept
  float blendTime = 1.0f;         // seconds; kept as a setting, nothing reads it
  int32_t fadeLength = 10;        // kept as a setting, nothing reads it
  engine::Ref<engine::DynamicMesh> meshFilter;
  float textureTilingMultiplier = 1.0f;  // u of the right-hand vertices (left ones have 0)

  // Written by the slide trail outline.
  bool isJumping = false;
  bool isReversed = false;    // selects trisPatternReversed
  glm::vec3 leftPoint{0.0f};  // world-axis offsets from the position to the ribbon's edges
  glm::vec3 rightPoint{0.0f};
  int32_t afterJumpTicks = 0;  // coming pairs laid without a joining quad

  float TrailWidth() const { return trailWidth; }
  void SetTrailWidth(float width) { trailWidth = width; }
  float CurrentBlend() const { return currentBlend_; }

  void OnCreate() override;
  // Empties the ribbon; the slide trail restarts the generator by disabling and enabling it.
  void OnEnable() override;
  void OnAfterFrame() override;

  void ReinitializeArrays();
  // Lays a pair when the board is `minDistance` from the last laid pair or moved that far
  // since the last grounded frame; true when it laid one.
  bool TryGenerate();

  // Read-only views of the state, for tests.
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<int32_t>& triangles() const { return triangles_; }
  const std::vector<glm::vec3>& normals() const { return normals_; }
  const std::vector<glm::vec2>& uv() const { return uv_; }
  int32_t segments() const { return segments_; }
  const std::optional<glm::vec3>& lastCenterPosition() const { return lastCenterPosition_; }
  const std::optional<glm::vec3>& positionLastFrame() const { return positionLastFrame_; }

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<TrailGenerator>& t);

 private:
  std::vector<glm::vec3> vertices_;  // left then right per pair, oldest first
  std::vector<int32_t> triangles_;   // six per quad, oldest first
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uv_;
  int32_t segments_ = 0;
  std::optional<glm::vec3> lastCenterPosition_;  // where the last pair was laid
  std::optional<glm::vec3> positionLastFrame_;   // at the end of the last grounded frame
  float currentUVx_ = 0.0f;                      // v of every vertex
  float currentBlend_ = 0.0f;

  // Each array is rebuilt into its scratch twin and swapped, so a steady ribbon allocates
  // nothing per pair.
  std::vector<glm::vec3> scratchVec3_;
  std::vector<glm::vec2> scratchVec2_;
  std::vector<int32_t> scratchInt_;
  std::vector<int32_t> quad_ = std::vector<int32_t>(6);  // the one array appended per quad
};

}  // namespace Kestrel::Core::FX
