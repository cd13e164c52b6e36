/*
 * Handles a node's place in the hierarchy and decides when its components are live. Activating,
 * reparenting and adding a component lead to ApplyLiveState, which walks down from the object and
 * calls create, enable and disable handlers only where the state differs from what it should be
 * now.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshLiveState();
}

void SceneObject::ApplyLiveState(bool parentLive) {
  const bool objectLive = parentLive && activeSelf_ && attached_;
  // Index loops: a handler may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroying_) continue;
    // Depends on the object alone: a disabled component still gets its one OnCreate, and only
    // OnEnable waits for enabled_.
    if (objectLive && !c.created_) {
      c.created_ = true;
      c.OnCreate();
    }
    // Worked out after OnCreate, so a change that handler makes to enabled_ counts.
    const bool live = objectLive && c.enabled_;
    if (live && !c.live_) {
      // Set before OnEnable, so a refresh started inside the handler does not enable the component
      // twice.
      c.live_ = true;
      scene_.ComponentWentLive(c);
      c.OnEnable();
    } else if (!live && c.live_) {
      c.live_ = false;
      c.OnDisable();
      scene_.ComponentLeftLive(c);
    }
  }
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->ApplyLiveState(objectLive);
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
  // Moving an object under itself or a descendant would close a loop, and the walks up the parents
  // would never end.
  if (parent == parent_ || parent == this || (parent && parent->IsDescendantOf(*this))) return;
  // The world pose has to be read while the old parent still applies.
  const glm::vec3 position = transform_.position();
  const glm::quat rotation = transform_.rotation();
  scene_.Unlink(*this);
  parent_ = parent;
  transform_.ClearDrawnPose();  // it was held in the old parent's frame
  ++scene_.hierarchyVersion_;
  // A watched transform's parents are watched too (Transform::Watch).
  if (transform_.watched())
    for (SceneObject* o = parent; o; o = o->parent_) o->transform_.Watch();
  if (parent) {
    parent->children_.push_back(this);
  } else {
    scene_.roots_.push_back(this);
  }
  if (keepWorldPose) transform_.SetPositionAndRotation(position, rotation);
  // The new parent may be inactive or detached, so the move itself can enable or disable
  // components.
  if (attached_) RefreshLiveState();
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* current = this;
  // Each turn goes down one name: "B/C" finds child "B", then looks for "C" in it. The first child
  // of a name is taken, with no return to a later namesake; an empty path gives this object.
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const SceneObject* child : current->children_) {
      if (child->name_ == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const {
  std::string path = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) path = o->name_ + "/" + path;
  return path;
}

Component& SceneObject::AddComponent(const TypeInfo& type) {
  std::unique_ptr<Component> created = type.createComponent();
  Component& component = *created;
  component.object_ = this;
  components_.push_back(std::move(created));
  ++scene_.hierarchyVersion_;
  scene_.Register(component);
  // On a live object the creation handler has run by the time the caller gets the component.
  if (attached_) RefreshLiveState();
  return component;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
  for (const auto& c : components_)
    if (c->GetType().IsA(type)) return c.get();
  return nullptr;
}

int SceneObject::Send(std::string_view operation, const Value& argument) {
  int received = 0;
  // The size is read on each turn, so a component added by an operation is offered it too.
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i]->Invoke(operation, argument)) ++received;
  }
  return received;
}

}  // namespace engine
