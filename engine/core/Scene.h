#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Engine;
class Template;

// The objects of one loaded scene, with the lists of components the tick calls. Objects
// are created detached (no handlers), then attached as a whole hierarchy: creation and
// enable handlers run in hierarchy order, depth first.
class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Engine& engine() const { return engine_; }

  // A new detached object (under `parent` when given). Attach its root to bring it alive.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Brings a detached hierarchy into the running scene; its handlers begin.
  void Attach(SceneObject& root);
  // Creates an object and attaches it at once.
  SceneObject& Spawn(std::string name, SceneObject* parent = nullptr);

  // Instantiates a template under `parent` (the scene root when null) and attaches it.
  SceneObject& Instantiate(const Template& source, SceneObject* parent = nullptr);

  // Marks an object and its descendants; they go at the end of the frame.
  void Destroy(SceneObject& object);
  // Destroys what was marked (the engine calls this at the end of every frame).
  void DestroyMarked();
  // Destroys every object, in hierarchy order (a scene being unloaded).
  void DestroyAll();

  const std::vector<SceneObject*>& roots() const { return roots_; }
  // "Root/Child/Grandchild" from the scene root, active or not; nullptr when absent.
  SceneObject* Find(std::string_view path) const;
  // The first active object with that tag, in hierarchy order.
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;

  template <typename T>
  T* FindComponent(bool includeInactive = false) const {
    for (SceneObject* root : roots_)
      if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
  }
  template <typename T>
  std::vector<T*> FindComponents(bool includeInactive = false) const {
    std::vector<T*> found;
    for (SceneObject* root : roots_) {
      auto more = root->GetComponentsInChildren<T>(includeInactive);
      found.insert(found.end(), more.begin(), more.end());
    }
    return found;
  }

  size_t objectCount() const { return objects_.size(); }
  // Changes whenever an object or a component joins or leaves the hierarchy, or an object
  // moves to another parent: what the Find passes see is the same while it holds, apart
  // from activation. Lets a caller keep lists it found instead of searching every frame.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }

  // The tick's passes over live components, in creation order.
  void RunStarts();
  void RunPhysicsStep();
  void RunFrame();
  void RunAfterFrame();

 private:
  friend class SceneObject;
  friend class Component;

  void Register(Component& component);
  void ComponentWentLive(Component& component);
  void ComponentLeftLive(Component& component);
  void Unlink(SceneObject& object);
  void DestroyNow(SceneObject& object);

  Engine& engine_;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  std::vector<SceneObject*> marked_;
  uint64_t hierarchyVersion_ = 0;

  // Never shrunk during a pass: removals happen in DestroyMarked.
  std::vector<Component*> physicsList_;
  std::vector<Component*> frameList_;
  std::vector<Component*> afterFrameList_;
  std::vector<Component*> startQueue_;
};

}  // namespace engine
