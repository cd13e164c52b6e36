#pragma once

#include "engine/core/Asset.h"

namespace engine {

// How the values of two touching colliders' materials are combined. When the two materials
// ask for different rules, the one listed later wins (Maximum over Multiply over Minimum over
// Average).
enum class PhysicsCombine : uint8_t { Average, Minimum, Multiply, Maximum };

inline EnumInfo DescribeEnum(PhysicsCombine*) {
  return {"PhysicsCombine", {{"Average", 0}, {"Minimum", 1}, {"Multiply", 2}, {"Maximum", 3}}};
}

// Surface values of a collider, shared by every collider that refers to it. A collider with
// no material uses the defaults below. The values are read at every contact, so a collider
// given another material (Collider::SetMaterial) or a material edited at run time takes
// effect in the next physics step.
//
// Content: {"type": "PhysicsMaterial", "friction": 0.1, "bounciness": 0.0,
//           "frictionCombine": "Minimum", "bounceCombine": "Average"}
class PhysicsMaterial : public Asset {
  FALLLINE_ASSET(PhysicsMaterial)

 public:
  float friction = 0.6f;    // Coulomb coefficient, 0 = ice
  float bounciness = 0.0f;  // restitution, 0 = no bounce, 1 = elastic
  PhysicsCombine frictionCombine = PhysicsCombine::Average;
  PhysicsCombine bounceCombine = PhysicsCombine::Average;

  static void Describe(TypeBuilder<PhysicsMaterial>& t) {
    t.Field("friction", &PhysicsMaterial::friction)
        .Field("bounciness", &PhysicsMaterial::bounciness)
        .Field("frictionCombine", &PhysicsMaterial::frictionCombine)
        .Field("bounceCombine", &PhysicsMaterial::bounceCombine);
  }

  // The value two materials give a contact; null stands for the default material.
  static float CombineFriction(const PhysicsMaterial* a, const PhysicsMaterial* b);
  static float CombineBounciness(const PhysicsMaterial* a, const PhysicsMaterial* b);
};

}  // namespace engine
