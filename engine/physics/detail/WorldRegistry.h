#pragma once

// The bookkeeping the 3D and the 2D world keep alike: which colliders and bodies are
// registered, in registration order (every pass over them is deterministic), which
// colliders wait to be attached at the next step, the body a collider belongs to, and
// errors reported once per collider or body. Internal to engine/physics.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/detail/ContactLedger.h"

namespace engine::physics_detail {

// `World` gives each collider's state (with `registered` and `pending` flags) through a
// static StateOf(const ColliderT*), and tells a live body through a static
// IsRegistered(const BodyT*).
template <typename World, typename ColliderT, typename BodyT>
class WorldRegistry {
 public:
  WorldRegistry(Engine& engine, size_t colliderCapacity, size_t bodyCapacity) : engine_(engine) {
    colliders_.reserve(colliderCapacity);
    bodies_.reserve(bodyCapacity);
  }

  uint32_t NextColliderId() { return ++lastColliderId_; }

  void AddCollider(ColliderT& collider) {
    World::StateOf(&collider).registered = true;
    colliders_.push_back(&collider);
    MarkPending(collider);
  }
  // Forgets a collider the world has detached already.
  void RemoveCollider(ColliderT& collider) {
    auto& state = World::StateOf(&collider);
    state.registered = false;
    std::erase(colliders_, &collider);
    if (state.pending) {
      std::erase(pending_, &collider);
      state.pending = false;
    }
  }
  void ColliderChanged(ColliderT& collider) {
    if (World::StateOf(&collider).registered) MarkPending(collider);
  }

  // Asks for the collider to be (re)attached at the next step; once until then.
  void MarkPending(ColliderT& collider) {
    auto& state = World::StateOf(&collider);
    if (state.pending) return;
    state.pending = true;
    pending_.push_back(&collider);
  }
  // Every collider on `object` or below it: they may belong to a body added or removed
  // there.
  void MarkPendingAtOrBelow(const SceneObject& object) {
    for (ColliderT* collider : colliders_) {
      const SceneObject& own = collider->object();
      if (&own == &object || own.IsDescendantOf(object)) MarkPending(*collider);
    }
  }
  // Calls `attach` for each pending collider that is still registered, in the order they
  // were asked for; colliders `attach` marks again are taken in the same pass.
  template <typename Attach>
  void AttachPending(Attach&& attach) {
    for (size_t i = 0; i < pending_.size(); ++i) {
      ColliderT* collider = pending_[i];
      World::StateOf(collider).pending = false;
      if (World::StateOf(collider).registered) attach(*collider);
    }
    pending_.clear();
  }

  // The nearest registered body on the collider's object or above it.
  BodyT* FindBody(const ColliderT& collider) const {
    for (const SceneObject* o = &collider.object(); o; o = o->parent()) {
      for (const auto& component : o->components()) {
        auto* body = dynamic_cast<BodyT*>(component.get());
        if (body && World::IsRegistered(body)) return body;
      }
    }
    return nullptr;
  }

  void AddBody(BodyT& body) { bodies_.push_back(&body); }
  void RemoveBody(BodyT& body) { std::erase(bodies_, &body); }

  // Logs `text` as an error unless `reported` says it was logged already.
  void ReportOnce(bool& reported, const std::string& text) {
    if (reported) return;
    reported = true;
    engine_.log().Error(text);
  }

  // A collider's side of a contact: itself, its object, and its body's object.
  static ContactSide SideOf(Component& component) {
    auto& collider = static_cast<ColliderT&>(component);
    ContactSide side;
    side.collider = &component;
    side.object = &component.object();
    if (BodyT* body = collider.attachedRigidbody()) side.bodyObject = &body->object();
    return side;
  }

  const std::vector<ColliderT*>& colliders() const { return colliders_; }
  const std::vector<BodyT*>& bodies() const { return bodies_; }

 private:
  Engine& engine_;
  std::vector<ColliderT*> colliders_;
  std::vector<ColliderT*> pending_;
  std::vector<BodyT*> bodies_;
  uint32_t lastColliderId_ = 0;
};

}  // namespace engine::physics_detail
