/*
 * Registers the camera with the render system while it is enabled, and converts between world
 * space and screen pixels. A world point goes through a view matrix and the projection, is divided
 * by w and stretched over the screen; ScreenToWorldPoint runs that path backwards. Matrices are
 * built afresh on each call, so changed fields, poses or screen sizes need no update step.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"

namespace engine {

EnumInfo DescribeEnum(CameraClear*) {
  return {"CameraClear", {{"Color", 0}, {"SkyGradient", 1}}};
}

void Camera::OnEnable() {
  system_ = &engine().RequireSystem<RenderSystem>();
  system_->Register(*this);
}

void Camera::OnDisable() {
  if (system_) system_->Unregister(*this);
}

glm::vec2 Camera::screenSize() const {
  const glm::ivec2 size = engine().screenSize();
  // At least one pixel each way, so that neither aspect() nor ScreenToWorldPoint divides by zero.
  return {static_cast<float>(std::max(size.x, 1)), static_cast<float>(std::max(size.y, 1))};
}

float Camera::aspect() const {
  const glm::vec2 size = screenSize();
  return size.x / size.y;
}

namespace {
// A rigid pose inverted; the camera's scale does not zoom the view.
glm::mat4 ViewOf(const glm::vec3& position, const glm::quat& rotation) {
  return glm::inverse(glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation));
}
}  // namespace

glm::mat4 Camera::viewMatrix() const {
  return ViewOf(transform().position(), transform().rotation());
}

glm::mat4 Camera::drawnViewMatrix() const {
  glm::vec3 position, scale;
  glm::quat rotation;
  transform().GetDrawnWorld(position, rotation, scale);
  return ViewOf(position, rotation);
}

float Camera::nearPlane() const {
  return std::max(nearClip, 1e-4f);
}
float Camera::farPlane() const {
  // Keeps the depth range from collapsing: nearClip 0.3 with farClip 0.1 gives a far plane of
  // 0.3003.
  return std::max(farClip, nearPlane() * 1.001f);
}

glm::mat4 Camera::projectionMatrix() const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearPlane(), farPlane());
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return ToScreen(viewMatrix(), world);
}

glm::vec3 Camera::DrawnWorldToScreenPoint(const glm::vec3& world) const {
  return ToScreen(drawnViewMatrix(), world);
}

glm::vec3 Camera::ToScreen(const glm::mat4& viewMatrix, const glm::vec3& world) const {
  const glm::vec4 view = viewMatrix * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projectionMatrix() * view;
  const glm::vec2 size = screenSize();
  // Here w equals the depth in view space, so it is zero in the camera's own plane, where the
  // divide is impossible; such points get the screen's centre.
  if (clip.w == 0.0f) return {size * 0.5f, view.z};
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return {(ndc * 0.5f + 0.5f) * size, view.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  const glm::vec2 size = screenSize();
  const glm::vec2 ndc = glm::vec2(screen) / size * 2.0f - 1.0f;
  // Unproject the pixel onto the plane one unit ahead, then scale that ray to depth z.
  const glm::mat4 projection = projectionMatrix();
  // Dividing by the projection's diagonal undoes its x and y scaling. On an 800 by 600 screen,
  // pixel (600, 300) has ndc (0.5, 0).
  const glm::vec3 ahead(ndc.x / projection[0][0], ndc.y / projection[1][1], 1.0f);
  const glm::vec3 view = ahead * screen.z;
  return glm::vec3(glm::inverse(viewMatrix()) * glm::vec4(view, 1.0f));
}

}  // namespace engine
