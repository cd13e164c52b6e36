/*
 * Merges two touching materials into one friction and one bounciness, with a shared default
 * material standing in for null.
 */
#include "engine/physics/PhysicsMaterial.h"

#include <algorithm>

namespace engine {

namespace {

const PhysicsMaterial& OrDefault(const PhysicsMaterial* material) {
  static const PhysicsMaterial fallback;
  return material ? *material : fallback;
}

float Combine(float a, PhysicsCombine ruleA, float b, PhysicsCombine ruleB) {
  // Relies on the declaration order of PhysicsCombine: friction 0.6 with Average against 0.1 with
  // Minimum picks Minimum and gives 0.1.
  switch (std::max(ruleA, ruleB)) {
    case PhysicsCombine::Average:
      return 0.5f * (a + b);
    case PhysicsCombine::Minimum:
      return std::min(a, b);
    case PhysicsCombine::Multiply:
      return a * b;
    case PhysicsCombine::Maximum:
      return std::max(a, b);
  }
  // Reached only by a rule outside the enum, which then averages.
  return 0.5f * (a + b);
}

}  // namespace

float PhysicsMaterial::CombineFriction(const PhysicsMaterial* a, const PhysicsMaterial* b) {
  const PhysicsMaterial& x = OrDefault(a);
  const PhysicsMaterial& y = OrDefault(b);
  // Negative results become 0, but friction has no upper limit.
  return std::max(0.0f, Combine(x.friction, x.frictionCombine, y.friction, y.frictionCombine));
}

float PhysicsMaterial::CombineBounciness(const PhysicsMaterial* a, const PhysicsMaterial* b) {
  const PhysicsMaterial& x = OrDefault(a);
  const PhysicsMaterial& y = OrDefault(b);
  // Multiplying 1.5 by 0.8 gives 1.2, which is cut to 1.
  return std::clamp(Combine(x.bounciness, x.bounceCombine, y.bounciness, y.bounceCombine), 0.0f,
                    1.0f);
}

}  // namespace engine
