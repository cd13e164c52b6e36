#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstring>
#include <vector>

#include "engine/core/Transform.h"

namespace engine {
class SceneObject;
}

namespace engine::physics_detail {

// Bit for bit: NaN equals itself (so a broken pose is not seen as a new move every time) and
// -0 differs from 0 (which at worst syncs once more).
template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// Remembers the local poses along an object's parent chain, so that a move of the object or
// of any parent (or a new parent) is seen by comparing a few values, without composing
// world poses every step. The chain runs from the object up to, not including, `stop`
// (the root when null). Short chains are kept inline: the world checks hundreds of watches
// every step.
class PoseWatch {
 public:
  bool Changed(const SceneObject& object, const SceneObject* stop) const;
  // Changed for a watch up to the root whose chain above the object is known to be as
  // recorded: another watch recorded in the same pass, from a child of the same parent,
  // has just been found unchanged. Only the object's own link is compared.
  // Inline: the world runs it for hundreds of static colliders every step.
  bool OwnLinkChanged(const SceneObject& object, const Transform& transform,
                      const SceneObject* parent) const {
    if (!recorded_ || count_ < 2) return true;
    const Link& own = inline_[0];
    return own.object != &object || inline_[1].object != parent ||
           !SameBits(own.position, transform.localPosition()) ||
           !SameBits(own.rotation, transform.localRotation()) ||
           !SameBits(own.scale, transform.localScale());
  }
  // Records the chain as it is and returns its composed pose: the world pose with a null
  // `stop`, else the pose in stop's local frame (positions in its local units, before its
  // own scale).
  Pose Record(const SceneObject& object, const SceneObject* stop);
  // The pose composed from the chain as last recorded.
  Pose Composed() const;
  size_t depth() const { return count_; }
  // The object the chain was recorded from (null before the first Record).
  const SceneObject* subject() const { return count_ > 0 ? inline_[0].object : nullptr; }
  void Forget() {
    count_ = 0;
    more_.clear();
    recorded_ = false;
  }

 private:
  struct Link {
    const SceneObject* object;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };
  static constexpr size_t kInline = 4;

  const Link& At(size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

  std::array<Link, kInline> inline_{};
  std::vector<Link> more_;  // links past the inline ones
  size_t count_ = 0;
  bool recorded_ = false;
};

}  // namespace engine::physics_detail
