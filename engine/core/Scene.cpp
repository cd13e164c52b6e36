/*
 * Owns the scene's objects in one list, links them by raw pointers in the other lists, and runs
 * their lifecycle. Objects are built detached and come alive through Attach; the passes then call
 * the handlers of live components. Destruction has two stages: Destroy only marks a subtree, and
 * DestroyMarked later runs its handlers, takes its pointers out of the lists and frees it.
 * DestroyMarked must not run inside a pass, since it shrinks the lists that the passes index.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Asset.h"
#include "engine/core/Engine.h"

#include <exception>

namespace engine {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

// Disable and destroy handlers run from here and routines are stopped, so the engine's scheduler
// must outlive the scene.
Scene::~Scene() {
  DestroyAll();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject& object = *objects_.back();
  object.parent_ = parent;
  ++hierarchyVersion_;
  if (parent) {
    parent->children_.push_back(&object);
  } else {
    roots_.push_back(&object);
  }
  return object;
}

void Scene::Attach(SceneObject& root) {
  // Inactive objects are flagged too, so that a later SetActive can bring them alive. The whole
  // hierarchy is flagged before the first handler runs.
  root.VisitDepthFirst(true,
                       [](const SceneObject& o) { const_cast<SceneObject&>(o).attached_ = true; });
  root.RefreshLiveState();
}

SceneObject& Scene::Spawn(std::string name, SceneObject* parent) {
  SceneObject& object = CreateObject(std::move(name), parent);
  Attach(object);
  return object;
}

SceneObject& Scene::Instantiate(const Template& source, SceneObject* parent) {
  SceneObject& root = source.Build(*this, parent);
  // Under a detached parent the copy stays detached, and comes alive when that hierarchy is
  // attached.
  if (!parent || parent->attached_) Attach(root);
  return root;
}

void Scene::Destroy(SceneObject& object) {
  // Already covered when it or an ancestor is marked; covers marked descendants itself.
  if (object.destroying_) return;
  // Descendants marked earlier leave the list, because destroying this object frees them and their
  // entries would dangle.
  std::erase_if(marked_, [&](const SceneObject* o) { return o->IsDescendantOf(object); });
  object.VisitDepthFirst(true, [](const SceneObject& o) {
    auto& mutableObject = const_cast<SceneObject&>(o);
    mutableObject.destroying_ = true;
  });
  marked_.push_back(&object);
}

void Scene::DestroyMarked() {
  // Handlers run while destroying may mark more objects: loop until none is left.
  while (!marked_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(marked_);
    for (SceneObject* object : batch) DestroyNow(*object);
  }
}

void Scene::DestroyAll() {
  // Destroy only marks, so roots_ does not change under this loop; the unlinking happens in
  // DestroyMarked.
  for (SceneObject* root : roots_) Destroy(*root);
  DestroyMarked();
}

void Scene::DestroyNow(SceneObject& object) {
  std::vector<SceneObject*> subtree;
  object.VisitDepthFirst(
      true, [&](const SceneObject& o) { subtree.push_back(const_cast<SceneObject*>(&o)); });
  // Disable, then destroy, in hierarchy order; handlers still see the whole subtree.
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_) {
      if (c->live_) {
        // Cleared before the handler, so a deactivation made inside OnDisable does not call it a
        // second time.
        c->live_ = false;
        c->OnDisable();
        ComponentLeftLive(*c);
      }
    }
  }
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_) {
      // A component whose object was never live had no OnCreate, so it gets no OnDestroy either.
      if (c->created_) c->OnDestroy();
      // Comes after OnDestroy, so a routine started by that handler cannot outlive its component.
      engine_.routines().StopAll(*c);
      c->destroying_ = true;
    }
  }
  // Freeing goes by reap_ and not destroying_: other marked subtrees already have destroying_ set,
  // but their handlers have not run yet.
  for (SceneObject* o : subtree) o->reap_ = true;
  auto dying = [](const Component* c) { return c->object_->reap_; };
  // The lists are purged while the objects still exist, because the test reads each component's
  // object.
  std::erase_if(physicsList_, dying);
  std::erase_if(frameList_, dying);
  std::erase_if(afterFrameList_, dying);
  std::erase_if(startQueue_, dying);
  Unlink(object);
  object.parent_ = nullptr;
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->reap_; });
}

// Leaves parent_ as it is, since it needs the old parent to find the sibling list; the caller sets
// the new one afterwards.
void Scene::Unlink(SceneObject& object) {
  object.transform().NoteChange();  // its parent chain changes
  auto& siblings = object.parent_ ? object.parent_->children_ : roots_;
  std::erase(siblings, &object);
  ++hierarchyVersion_;
}

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (SceneObject* root : roots_) {
    if (root->name_ != first) continue;
    if (slash == std::string_view::npos) return root;
    // Several roots may share a name: if "B/C" is not found under the first root "A", the next
    // root "A" is tried.
    if (SceneObject* found = root->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  for (SceneObject* root : roots_) {
    root->VisitDepthFirst(false, [&](const SceneObject& o) {
      // The visit cannot be stopped early, so the test on found keeps the first match.
      if (!found && o.tag_ == tag) found = const_cast<SceneObject*>(&o);
    });
    if (found) return found;
  }
  return nullptr;
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> found;
  for (SceneObject* root : roots_) {
    root->VisitDepthFirst(false, [&](const SceneObject& o) {
      if (o.tag_ == tag) found.push_back(const_cast<SceneObject*>(&o));
    });
  }
  return found;
}

// Components are listed when added, live or not, and only for the handlers their type declares;
// the passes filter out those that may not be called.
void Scene::Register(Component& component) {
  const HandlerFlags& handlers = component.GetType().handlers;
  if (handlers.physicsStep) physicsList_.push_back(&component);
  if (handlers.frame) frameList_.push_back(&component);
  if (handlers.afterFrame) afterFrameList_.push_back(&component);
}

void Scene::ComponentWentLive(Component& component) {
  // A component switched off and on before it started is queued twice; RunStarts skips the second
  // entry because started_ is set by then.
  if (!component.started_) startQueue_.push_back(&component);
}

void Scene::ComponentLeftLive(Component& component) {
  engine_.routines().StopAll(component);
}

namespace {
// A handler that throws is reported and skipped for this call; the tick goes on.
template <typename Handler>
void Guarded(Engine& engine, Component& component, const char* name, Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    engine.log().Error("{} in {}.{} on \"{}\"", error.what(), component.GetType().name, name,
                       component.object().Path());
  }
}

// Marked objects stay in the lists until DestroyMarked, so they are filtered out here.
inline bool Callable(const Component* c) {
  return c->isActiveAndEnabled() && !c->object().isDestroying();
}
}  // namespace

void Scene::RunStarts() {
  // Index loop: a start handler may bring more components alive.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (c->started_ || !c->live_) continue;
    // Set before the call, so a start handler that throws is not tried again on the next frame.
    c->started_ = true;
    Guarded(engine_, *c, "OnStart", [c] { c->OnStart(); });
  }
  // Entries that are no longer live can go too: ComponentWentLive queues them again when they come
  // back.
  std::erase_if(startQueue_, [](const Component* c) { return c->started_ || !c->live_; });
}

// The passes capture the list length first: components added during a pass wait for the
// next one.
#define FALLLINE_RUN_PASS(list, handler)                      \
  const size_t count = list.size();                           \
  for (size_t i = 0; i < count; ++i) {                        \
    Component* c = list[i];                                   \
    if (!Callable(c)) continue;                               \
    if (!c->started_) {                                       \
      c->started_ = true;                                     \
      Guarded(engine_, *c, "OnStart", [c] { c->OnStart(); }); \
      if (!Callable(c)) continue;                             \
    }                                                         \
    Guarded(engine_, *c, #handler, [c] { c->handler(); });    \
  }

// A component that came alive after RunStarts gets its OnStart here, right before its first step.
// It is then checked again, because OnStart may have disabled or destroyed it.
void Scene::RunPhysicsStep() {
  FALLLINE_RUN_PASS(physicsList_, OnPhysicsStep)
}
void Scene::RunFrame() {
  FALLLINE_RUN_PASS(frameList_, OnFrame)
}
void Scene::RunAfterFrame() {
  FALLLINE_RUN_PASS(afterFrameList_, OnAfterFrame)
}

#undef FALLLINE_RUN_PASS

}  // namespace engine
