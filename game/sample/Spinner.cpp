/*
 * Adds a small turn to the object's local rotation each frame.
 */
#include "game/sample/Spinner.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace fallline::sample {

std::string Spinner::CheckContent() const {
  // Normalizing a zero axis would divide by zero in OnFrame.
  if (glm::dot(axis, axis) == 0.0f) return "Spinner: the axis must not be [0, 0, 0]";
  return {};
}

void Spinner::OnFrame() {
  const float degrees = degreesPerSecond * engine().time().deltaTime();
  // Not wrapped at 360; 90 degrees per second over 0.02 s adds 1.8.
  turned_ += degrees;
  const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // Multiplied on the right, so the axis is the object's own.
  transform().SetLocalRotation(transform().localRotation() * turn);
}

}  // namespace fallline::sample
