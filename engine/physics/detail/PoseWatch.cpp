/*
 * Copies the local pose of each link from an object up to a stop object, and later tells by
 * comparing bits whether the chain still looks the same. Record takes the copy and Composed
 * multiplies it out; before the first Record, or after Forget, Changed reports true.
 */
#include "engine/physics/detail/PoseWatch.h"

#include "engine/core/SceneObject.h"

namespace engine::physics_detail {

bool PoseWatch::Changed(const SceneObject& object, const SceneObject* stop) const {
  if (!recorded_) return true;
  size_t i = 0;
  for (const SceneObject* o = &object; o && o != stop; o = o->parent(), ++i) {
    if (i >= count_) return true;
    const Link& link = At(i);
    const Transform& t = o->transform();
    if (link.object != o || !SameBits(link.position, t.localPosition()) ||
        !SameBits(link.rotation, t.localRotation()) || !SameBits(link.scale, t.localScale()))
      return true;
  }
  // Catches a chain that got shorter: with three links recorded and the parent since cut loose
  // from its own, the walk ends at 2, not 3.
  return i != count_;
}

Pose PoseWatch::Record(const SceneObject& object, const SceneObject* stop) {
  count_ = 0;
  more_.clear();  // keeps its capacity: no allocation while the depth stays the same
  for (const SceneObject* o = &object; o && o != stop; o = o->parent()) {
    const Transform& t = o->transform();
    const Link link{o, t.localPosition(), t.localRotation(), t.localScale()};
    if (count_ < kInline) {
      inline_[count_] = link;
    } else {
      more_.push_back(link);
    }
    ++count_;
  }
  recorded_ = true;
  return Composed();
}

Pose PoseWatch::Composed() const {
  // Composed from the top down the way Transform composes world values.
  Pose pose;
  for (size_t i = count_; i-- > 0;) {
    const Link& link = At(i);
    // A parent at (10, 0, 0) with scale 2 puts a child at local (1, 0, 0) at (12, 0, 0).
    pose.position = pose.position + pose.rotation * (pose.scale * link.position);
    pose.rotation = glm::normalize(pose.rotation * link.rotation);
    pose.scale = pose.scale * link.scale;
  }
  return pose;
}

}  // namespace engine::physics_detail
