#include "game/core/fx/SlideTrail.h"

#include <algorithm>
#include <cmath>

#include "game/core/fx/TrailGenerator.h"

namespace Kestrel::Core::FX {

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kPi = 3.14159274f;

glm::vec2 Turn(const glm::vec2& point, float cosine, float sine) {
  return {cosine * point.x - sine * point.y, sine * point.x + cosine * point.y};
}

}  // namespace

void SlideTrail::Describe(engine::TypeBuilder<SlideTrail>& t) {
  t.Field("_trailGenerator", &SlideTrail::_trailGenerator)
      .Field("_maxPointCount", &SlideTrail::_maxPointCount)
      .Range(0, 100000)
      .Operation("Reset", &SlideTrail::Reset)
      .Operation("SetIsJumping", &SlideTrail::SetIsJumping);
}

std::string SlideTrail::CheckContent() const {
  if (_maxPointCount < 2 || _maxPointCount > 1000)
    return "SlideTrail's _maxPointCount must be from 2 to 1000";
  return {};  // the generator is optional
}

void SlideTrail::Init(const glm::vec2& boardSize) {
  const float w = boardSize.x;
  const float h = boardSize.y;
  _boardMinSize = std::min(w, h);
  _boardMaxSize = std::sqrt(w * w + h * h);
  _trailDynamicLength = 2.0f * _boardMinSize;
  _boardAngle = std::atan2(h, w) * kRadToDeg;

  // Corners clockwise from (+x, +y): [0]-[1] is the side at x = +w/2, [2]-[3] at x = -w/2.
  const float r = _boardMaxSize / 2.0f;
  const float beta = _boardAngle * kDegToRad;
  _boardPoints[0] = {r * std::cos(beta), r * std::sin(beta)};
  _boardPoints[1] = {r * std::cos(beta), r * std::sin(-beta)};
  _boardPoints[2] = {r * std::cos(kPi - beta), r * std::sin(-(kPi - beta))};
  _boardPoints[3] = {r * std::cos(kPi - beta), r * std::sin(kPi - beta)};
}

void SlideTrail::CreateTrail(const glm::vec3& /*position*/, bool isAfterJump) {
  TrailGenerator* generator = _trailGenerator.get();
  if (!generator) return;
  generator->afterJumpTicks = isAfterJump ? 1 : 0;
}

void SlideTrail::Reset() {
  TrailGenerator* generator = _trailGenerator.get();
  if (!generator) return;
  // Disabling and enabling at once runs the generator's OnEnable, which empties the ribbon.
  generator->SetEnabled(false);
  generator->SetEnabled(true);
}

void SlideTrail::SetIsJumping(bool isJumping) {
  // Called every physics step; a trail without a generator stays silent rather than fail.
  if (TrailGenerator* generator = _trailGenerator.get()) generator->isJumping = isJumping;
}

void SlideTrail::SetTrailLength(float angle, float rotationAngle) {
  TrailGenerator* generator = _trailGenerator.get();
  if (!generator) return;

  const float b = _boardAngle;
  const float sum = (b + angle) * kDegToRad;
  const float width =
      _boardMaxSize * std::abs(std::sin(sum) - std::cos(sum) * std::tan(angle * kDegToRad));
  _trailDynamicLength = width;
  generator->trailWidth = width;

  if (!_rectPoints) _rectPoints.emplace();
  std::array<glm::vec2, 4>& rect = *_rectPoints;
  const float radians = rotationAngle * kDegToRad;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  for (size_t i = 0; i < rect.size(); ++i) rect[i] = Turn(_boardPoints[i], c, s);
  _drawingPoints = rect;
  const std::array<glm::vec2, 4>& d = _drawingPoints;

  // Running straight puts both points at the middles of their sides; turning away from the
  // heading slides them to opposite corners, reached at +-B/2.
  const float t1 = std::clamp(0.5f - angle / b, 0.0f, 1.0f);
  rect[2] = d[2] + (d[3] - d[2]) * t1;
  const float t2 = std::clamp(angle / b + 0.5f, 0.0f, 1.0f);
  rect[3] = d[1] + (d[0] - d[1]) * t2;

  generator->leftPoint = glm::vec3(rect[2].x, rect[2].y, 0.0f);
  generator->rightPoint = glm::vec3(rect[3].x, rect[3].y, 0.0f);
  _prevAngle = angle;
  _prevRotationAngle = rotationAngle;
}

}  // namespace Kestrel::Core::FX
