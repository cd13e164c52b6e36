/*
 * Stores each pose relative to the parent and derives world values by recursing up the parent
 * chain, so moving a parent moves its children without touching them. World setters go the other
 * way: they take the parent's world values, undo them, store the local result and call NoteChange,
 * which drops the drawn pose and counts the change if the transform is watched. A second, drawn
 * pose runs through the same composition, chosen by a template flag, and never feeds back into the
 * real one. Conversions between Euler angles and quaternions close the file.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "engine/core/SceneObject.h"

namespace engine {

std::atomic<uint64_t> Transform::watchedChanges_{0};

const Transform* Transform::parent() const {
  const SceneObject* parentObject = owner_.parent();
  return parentObject ? &parentObject->transform() : nullptr;
}

// One walk down the parent chain gives all three world values, with the same arithmetic in
// the same order as composing each of them from the parent's on its own. `Drawn` takes each
// link's drawn pose in place of its pose where it has one.
template <bool Drawn>
void Transform::Compose(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
  // With Drawn false this is false whatever the flag holds, so a drawn pose can't leak into world
  // values.
  const bool drawn = Drawn && hasDrawnPose_;
  const glm::vec3& local = drawn ? drawnPosition_ : localPosition_;
  const glm::quat& turn = drawn ? drawnRotation_ : localRotation_;
  const Transform* p = parent();
  if (!p) {
    position = local;
    rotation = turn;
    scale = localScale_;
    return;
  }
  // After this call the three outputs hold the parent's world values, which the next lines read
  // while overwriting them. Position must come first, as it needs the parent's rotation and scale.
  // With an unrotated parent at x = 10 with scale 2, a local x of 1 lands at 10 + 2 * 1 = 12.
  p->Compose<Drawn>(position, rotation, scale);
  position = position + rotation * (scale * local);
  rotation = glm::normalize(rotation * turn);
  scale = scale * localScale_;
}

template <bool Drawn>
glm::mat4 Transform::ComposeMatrix() const {
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
  Compose<Drawn>(position, rotation, scale);
  glm::mat4 m = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
  return glm::scale(m, scale);
}

void Transform::ComposeWorld(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
  Compose<false>(position, rotation, scale);
}

void Transform::ComposeDrawn(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
  Compose<true>(position, rotation, scale);
}

void Transform::SetDrawnPose(const glm::vec3& worldPosition, const glm::quat& worldRotation) {
  glm::quat parentRotation;
  // Must run before the next line, since it also fills parentRotation.
  drawnPosition_ = DrawnLocalPosition(worldPosition, parentRotation);
  drawnRotation_ = glm::normalize(glm::inverse(parentRotation) * worldRotation);
  hasDrawnPose_ = true;
}

void Transform::SetDrawnPosition(const glm::vec3& worldPosition) {
  glm::quat parentRotation;
  drawnPosition_ = DrawnLocalPosition(worldPosition, parentRotation);
  // Clearing a drawn pose resets only the flag, so drawnRotation_ may still hold an old value; it
  // starts again from the local rotation.
  if (!hasDrawnPose_) drawnRotation_ = localRotation_;
  hasDrawnPose_ = true;
}

glm::vec3 Transform::DrawnLocalPosition(const glm::vec3& world, glm::quat& parentRotation) const {
  const Transform* p = parent();
  if (!p) {
    parentRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return world;
  }
  glm::vec3 position, scale;
  // Measured against the parent's drawn pose as it is now. If the parent's drawn pose changes
  // afterwards, this object is carried along, so place parents before children.
  p->ComposeDrawn(position, parentRotation, scale);
  const glm::vec3 local = glm::inverse(parentRotation) * (world - position);
  // An axis with zero scale can't be inverted and gives 0 instead of infinity or NaN. With a
  // parent at x = 10 and scale 2, world x 14 gives (14 - 10) / 2 = 2.
  return glm::vec3(scale.x != 0.0f ? local.x / scale.x : 0.0f,
                   scale.y != 0.0f ? local.y / scale.y : 0.0f,
                   scale.z != 0.0f ? local.z / scale.z : 0.0f);
}

glm::vec3 Transform::drawnPosition() const {
  glm::vec3 position, scale;
  glm::quat rotation;
  ComposeDrawn(position, rotation, scale);
  return position;
}

glm::quat Transform::drawnRotation() const {
  glm::vec3 position, scale;
  glm::quat rotation;
  ComposeDrawn(position, rotation, scale);
  return rotation;
}

glm::mat4 Transform::drawnLocalToWorld() const {
  return ComposeMatrix<true>();
}

glm::vec3 Transform::position() const {
  const Transform* p = parent();
  if (!p) return localPosition_;
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
  // Starts at the parent, because this object's own rotation and scale don't affect where it
  // stands.
  p->ComposeWorld(position, rotation, scale);
  return position + rotation * (scale * localPosition_);
}

glm::quat Transform::rotation() const {
  const Transform* p = parent();
  if (!p) return localRotation_;
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
  p->ComposeWorld(position, rotation, scale);
  return glm::normalize(rotation * localRotation_);
}

glm::vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  // A plain per-axis product that ignores rotations between the links, the same rule Compose
  // follows.
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(const glm::vec3& position) {
  const Transform* p = parent();
  if (!p) {
    localPosition_ = position;
    NoteChange();
    return;
  }
  const glm::vec3 scale = p->lossyScale();
  // Undoes the parent's steps in reverse order: translation, rotation, then scale below. On an
  // axis where the parent's scale is zero the requested position is lost and the local value
  // becomes 0.
  const glm::vec3 local = glm::inverse(p->rotation()) * (position - p->position());
  localPosition_ = glm::vec3(scale.x != 0.0f ? local.x / scale.x : 0.0f,
                             scale.y != 0.0f ? local.y / scale.y : 0.0f,
                             scale.z != 0.0f ? local.z / scale.z : 0.0f);
  NoteChange();
}

void Transform::SetRotation(const glm::quat& rotation) {
  const Transform* p = parent();
  localRotation_ = glm::normalize(p ? glm::inverse(p->rotation()) * rotation : rotation);
  NoteChange();
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  // Each setter reads only the parent's values, so neither call disturbs the other's result; a
  // watched transform counts two changes.
  SetPosition(position);
  SetRotation(rotation);
}

glm::vec3 Transform::right() const {
  return rotation() * glm::vec3(1.0f, 0.0f, 0.0f);
}
glm::vec3 Transform::up() const {
  return rotation() * glm::vec3(0.0f, 1.0f, 0.0f);
}
glm::vec3 Transform::forward() const {
  return rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::mat4 Transform::localToWorld() const {
  return ComposeMatrix<false>();
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
  ComposeWorld(position, rotation, scale);
  return position + rotation * (scale * local);
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  const glm::vec3 scale = lossyScale();
  const glm::vec3 local = glm::inverse(rotation()) * (world - position());
  return glm::vec3(scale.x != 0.0f ? local.x / scale.x : 0.0f,
                   scale.y != 0.0f ? local.y / scale.y : 0.0f,
                   scale.z != 0.0f ? local.z / scale.z : 0.0f);
}

glm::quat Transform::QuatFromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0.0f, 0.0f, 1.0f));
  // The rightmost factor acts on a vector first: Z, then X, then Y. EulerFromQuat relies on this
  // order.
  return glm::normalize(qy * qx * qz);
}

namespace {
float Wrap360(float degrees) {
  // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 on the next line.
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // A tiny negative such as -0.000001 plus 360 rounds to exactly 360 in a float; this brings it
  // back to 0 and keeps the range half-open.
  if (wrapped >= 360.0f) wrapped -= 360.0f;
  return wrapped;
}
}  // namespace

glm::vec3 Transform::EulerFromQuat(const glm::quat& rotation) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  // Rounding can push the element slightly past 1, where asin would return NaN.
  const float sinX = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sinX);
  float y = 0.0f;
  float z = 0.0f;
  // Within about a quarter of a degree of straight up or down, cos X is so small that both atan2
  // arguments below would be mostly rounding noise.
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: Y and Z turn about the same axis, so Z takes none.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return glm::vec3(Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z)));
}

}  // namespace engine
