/*
 * Turns linear progress into eased progress with one closed formula per curve, and lists the
 * curves by name and number for reflection. ApplyEase pins both ends first, so the formulas work
 * between 0 and 1. The other bounces are mirrored from the one OutBounce curve.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace engine {

// The pointer only selects this overload and is not read. The numbers follow the order of the enum
// in the header, so change both together.
EnumInfo DescribeEnum(Ease*) {
  return {"Ease",
          {{"Linear", 0},
           {"InQuad", 1},
           {"OutQuad", 2},
           {"InOutQuad", 3},
           {"InCubic", 4},
           {"OutCubic", 5},
           {"InOutCubic", 6},
           {"InSine", 7},
           {"OutSine", 8},
           {"InOutSine", 9},
           {"InBounce", 10},
           {"OutBounce", 11},
           {"InOutBounce", 12}}};
}

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> * 0.5f;

// Four parabolic hops of falling height; the first reaches 1 at t = 1 / 2.75.
float OutBounce(float t) {
  // n is d squared, which makes the first hop reach exactly 1 at 1 / d. At t = 0.5 the second hop
  // gives 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625.
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float ApplyEase(Ease ease, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 1.0f - t;
      return 1.0f - 4.0f * u * u * u;
    }
    case Ease::InSine:
      return 1.0f - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(t * std::numbers::pi_v<float>));
    case Ease::InBounce:
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half runs a whole bounce at double speed and half height: t = 0.25 gives 0.5 * (1 -
      // 0.765625), about 0.117.
      return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                      : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
  }
  return t;
}

}  // namespace engine
