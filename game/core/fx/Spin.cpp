/*
 * Multiplies a small turn onto the object's local rotation as time passes.
 */
#include "game/core/fx/Spin.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"

namespace Kestrel::Core::FX {

void Spin::OnFrame() {
  const float length = glm::length(axis);
  // A zero axis cannot be normalised below, so nothing turns.
  if (length <= 0.0f) return;
  const float radians = glm::radians(degreesPerSecond * engine().time().deltaTime());
  engine::Transform& t = transform();
  t.SetLocalRotation(t.localRotation() * glm::angleAxis(radians, axis / length));
}

}  // namespace Kestrel::Core::FX
