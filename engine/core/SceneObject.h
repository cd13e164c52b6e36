#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/content/Value.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

// A node of the scene: a name, a tag, an active flag, a transform, child objects and
// components. Objects are owned by their scene; use Refs to hold on to them.
class SceneObject : public Tracked {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Activating runs the enable handlers of every component that comes alive (and the
  // creation handlers, the first time); deactivating runs the disable handlers.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return scene_; }

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  // Moves this object under another (or to the root with nullptr). With keepWorldPose the
  // world position and rotation stay as they are.
  void SetParent(SceneObject* parent, bool keepWorldPose = true);
  bool IsDescendantOf(const SceneObject& ancestor) const;
  // "Child/Grandchild": a descendant by names, active or not; nullptr when absent.
  SceneObject* Find(std::string_view path) const;
  // The path from the scene root, "Root/Child".
  std::string Path() const;
  bool isDestroying() const { return destroying_; }

  // Adds a component of a reflected type (content) or a C++ type.
  Component& AddComponent(const TypeInfo& type);
  template <typename T>
  T& AddComponent() {
    return static_cast<T&>(AddComponent(TypeOf<T>()));
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <typename T>
  T* GetComponent() const {
    using Exact = std::remove_const_t<T>;
    if constexpr (std::is_final_v<Exact> &&
                  std::is_same_v<decltype(&Exact::GetType), const TypeInfo& (Exact::*)() const>) {
      // A final type that declares its own type (FALLLINE_COMPONENT) has no other: one
      // comparison instead of a dynamic_cast, which the UI layout asks for hundreds of
      // times a step.
      const TypeInfo& type = TypeOf<Exact>();
      for (const auto& c : components_)
        if (&c->GetType() == &type) return static_cast<T*>(c.get());
    } else {
      for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  Component* GetComponent(const TypeInfo& type) const;

  // Components of a type on this object and its descendants, depth first in hierarchy
  // order; inactive objects (and their subtrees) are skipped unless asked for.
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    VisitDepthFirst(includeInactive, [&](const SceneObject& o) {
      for (const auto& c : o.components_)
        if (auto* t = dynamic_cast<T*>(c.get())) found.push_back(t);
    });
    return found;
  }
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitDepthFirst(includeInactive, [&](const SceneObject& o) {
      for (const auto& c : o.components_) {
        if (found) return;
        if (auto* t = dynamic_cast<T*>(c.get())) found = t;
      }
    });
    return found;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  // Calls the named operation on every component of this object that has one; returns
  // how many did.
  int Send(std::string_view operation, const Value& argument = {});

  template <typename Visit>
  void VisitDepthFirst(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !activeSelf_) return;
    visit(*this);
    for (const SceneObject* child : children_) child->VisitDepthFirst(includeInactive, visit);
  }

 private:
  friend class Scene;
  friend class Component;

  void ApplyLiveState(bool parentLive);
  // Whether the parent chain lets this object live: attached and active above it.
  bool ParentLive() const {
    return parent_ ? parent_->attached_ && parent_->activeInHierarchy() : true;
  }
  void RefreshLiveState() { ApplyLiveState(ParentLive()); }

  Scene& scene_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool destroying_ = false;
  bool reap_ = false;      // freed by the destruction now running
  bool attached_ = false;  // part of the running scene (lifecycle handlers flow)
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
