#pragma once

#include <cstdint>

#include "engine/content/Reflection.h"

namespace engine {

// The shape of a tween's progress over its duration. Quad, cubic and sine curves come in
// "in" (slow start), "out" (slow end) and "in-out" forms; the bounce curves hop at the end
// ("out") or at the start ("in") like a dropped ball.
enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBounce,
  OutBounce,
  InOutBounce,
};

EnumInfo DescribeEnum(Ease*);

// The eased progress for a linear progress t: 0 at t <= 0 and 1 at t >= 1 exactly.
float ApplyEase(Ease ease, float t);

}  // namespace engine
