#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Kestrel::Core::FX {

class TrailGenerator;

// The outline of the board that the snow ribbon follows: a rectangle turned with the board,
// with one point on each long side. Running straight puts the points at the middles of the
// sides; the more the travel direction differs from the board's heading, the further they
// move towards opposite corners and the wider the ribbon. It writes the points, the width,
// the airborne flag and the after-landing marker into its trail generator.
class SlideTrail : public engine::Component {
  FALLLINE_COMPONENT(SlideTrail)

 public:
  enum class PointsSortOrder : uint8_t { Horizontal = 0, Vertical = 1 };

  // Content.
  engine::Ref<TrailGenerator> _trailGenerator;  // optional: without it the operations do nothing
  int32_t _maxPointCount = 75;                  // kept as a setting; nothing reads it

  // `boardSize` is (width, length) of the board.
  void Init(const glm::vec2& boardSize);
  // Marks the next pair of the ribbon as starting a new strip after a landing (or not).
  void CreateTrail(const glm::vec3& position, bool isAfterJump);
  // Empties the ribbon (restarts the generator).
  void Reset();
  void SetIsJumping(bool isJumping);
  bool hasTrail() const { return false; }
  // `angle`: the travel direction minus the board's heading; `rotationAngle`: the board's
  // heading; both in degrees.
  void SetTrailLength(float angle, float rotationAngle);
  void AddTrailPoint(const glm::vec3& /*position*/, bool /*isAngleChanged*/) {}
  glm::vec3 RotatePoint(const glm::vec3& position) const { return position; }

  // Read-only views for tests.
  float boardMinSize() const { return _boardMinSize; }
  float boardMaxSize() const { return _boardMaxSize; }
  float boardAngle() const { return _boardAngle; }
  float trailDynamicLength() const { return _trailDynamicLength; }
  const std::array<glm::vec2, 4>& boardPoints() const { return _boardPoints; }

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<SlideTrail>& t);

 private:
  float _boardMinSize = 0.0f;
  float _boardMaxSize = 0.0f;
  float _boardAngle = 0.0f;  // degrees
  float _trailDynamicLength = 0.0f;
  std::array<glm::vec2, 4> _boardPoints{};
  std::optional<std::array<glm::vec2, 4>> _rectPoints;  // made by the first SetTrailLength
  std::array<glm::vec2, 4> _drawingPoints{};
  float _prevAngle = 0.0f;
  float _prevRotationAngle = 0.0f;
  // Kept with the other state of the outline although nothing reads it yet.
  [[maybe_unused]] PointsSortOrder _sortOrder = PointsSortOrder::Horizontal;
};

}  // namespace Kestrel::Core::FX
