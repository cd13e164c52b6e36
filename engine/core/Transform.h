#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>

namespace engine {

class SceneObject;

// Position, rotation and scale of a scene object relative to its parent. World values are
// composed from the parent chain on demand (translation, rotation, then per-axis scale).
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  const glm::vec3& localPosition() const { return localPosition_; }
  const glm::quat& localRotation() const { return localRotation_; }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& position) {
    localPosition_ = position;
    NoteChange();
  }
  void SetLocalRotation(const glm::quat& rotation) {
    localRotation_ = glm::normalize(rotation);
    NoteChange();
  }
  void SetLocalScale(const glm::vec3& scale) {
    localScale_ = scale;
    NoteChange();
  }

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  // All three world values from one walk up the parent chain (the same values as above).
  void GetWorld(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
    ComposeWorld(position, rotation, scale);
  }
  // The same from the parent's world values, for callers that visit many siblings: given
  // the parent's GetWorld, it turns them into this object's.
  void ApplyLocal(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
    position = position + rotation * (scale * localPosition_);
    rotation = glm::normalize(rotation * localRotation_);
    scale = scale * localScale_;
  }
  void SetPosition(const glm::vec3& position);
  void SetRotation(const glm::quat& rotation);
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

  // Euler angles in degrees, each in [0, 360): the rotation turns about Z, then X, then Y.
  glm::vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  glm::vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = QuatFromEuler(degrees);
    NoteChange();
  }

  // The object's local axes in world space: right +X, up +Y, forward +Z.
  glm::vec3 right() const;
  glm::vec3 up() const;
  glm::vec3 forward() const;

  glm::mat4 localToWorld() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }

  void Translate(const glm::vec3& worldOffset) { SetPosition(position() + worldOffset); }

  // Where the object is drawn, when that is not its pose: a body the physics moves is drawn
  // between its poses at the last two physics steps, and presentation code places what goes
  // with it (the camera rig, the ghost). Kept in the parent's frame, so children go with a
  // drawn parent; a change of the local pose or of the parent drops it, so a jump (a reset,
  // a teleport) is drawn at once. Only drawing reads it: game logic, the physics and
  // triggers use the pose above.
  void SetDrawnPose(const glm::vec3& worldPosition, const glm::quat& worldRotation);
  // Keeps the drawn rotation in the parent's frame (the rotation, without a drawn pose).
  void SetDrawnPosition(const glm::vec3& worldPosition);
  void ClearDrawnPose() { hasDrawnPose_ = false; }
  bool hasDrawnPose() const { return hasDrawnPose_; }
  // World values as drawn: composed from the drawn poses along the parent chain (the same
  // values as position(), rotation() and localToWorld() where the chain has none).
  void GetDrawnWorld(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const {
    ComposeDrawn(position, rotation, scale);
  }
  glm::vec3 drawnPosition() const;
  glm::quat drawnRotation() const;
  glm::mat4 drawnLocalToWorld() const;

  static glm::quat QuatFromEuler(const glm::vec3& degrees);
  static glm::vec3 EulerFromQuat(const glm::quat& rotation);

  SceneObject& object() const { return owner_; }

  // Watched transforms (the physics world watches those its static colliders stand on, and
  // their parents) count every change of their local pose or of their parent in one counter
  // shared by all of them: a watcher that finds the counter as it left it knows that none
  // of them moved, without looking at each. Once watched, a transform stays watched, and a
  // watched transform's parents are watched (moving one under a new parent watches those).
  void Watch() { watched_ = true; }
  bool watched() const { return watched_; }
  static uint64_t watchedChanges() { return watchedChanges_.load(std::memory_order_relaxed); }
  // For changes made outside the setters (a new parent). It drops the drawn pose too.
  void NoteChange() {
    hasDrawnPose_ = false;
    if (watched_)
      watchedChanges_.store(watchedChanges_.load(std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
  }

 private:
  const Transform* parent() const;
  void ComposeWorld(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
  void ComposeDrawn(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
  template <bool Drawn>
  void Compose(glm::vec3& position, glm::quat& rotation, glm::vec3& scale) const;
  template <bool Drawn>
  glm::mat4 ComposeMatrix() const;
  // A drawn world position in the parent's drawn frame; `parentRotation` is that frame's.
  glm::vec3 DrawnLocalPosition(const glm::vec3& world, glm::quat& parentRotation) const;

  SceneObject& owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  bool watched_ = false;
  bool hasDrawnPose_ = false;
  glm::vec3 drawnPosition_{0.0f};  // in the parent's frame, as localPosition_
  glm::quat drawnRotation_{1.0f, 0.0f, 0.0f, 0.0f};

  static std::atomic<uint64_t> watchedChanges_;
};

}  // namespace engine
