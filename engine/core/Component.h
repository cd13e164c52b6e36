#pragma once

#include <string>
#include <string_view>

#include "engine/content/Reflection.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineScheduler.h"

namespace engine {

class Engine;
class Scene;
class SceneObject;
class Transform;
class Collider;
class Collider2D;
struct Collision;

// Inside a component class: names the type for the content and gives it its GetType.
#define FALLLINE_COMPONENT(T)                          \
 public:                                               \
  static constexpr std::string_view kTypeName = #T;    \
  const ::engine::TypeInfo& GetType() const override { \
    return ::engine::TypeOf<T>();                      \
  }

// A behaviour attached to a scene object. The engine calls the handlers below in the order
// listed; a component on an inactive object, or a disabled one, gets none of them. Only
// the per-step handlers a type overrides are called at all.
class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  virtual const TypeInfo& GetType() const = 0;

  // Lifecycle, in calling order.
  virtual void OnCreate() {}  // once, when the object is first active
  virtual void OnEnable() {}
  virtual void OnStart() {}  // once, before the first physics step or frame handler
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnAfterFrame() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}  // only for components that got OnCreate

  // Contacts, dispatched after each physics step.
  virtual void OnTriggerBegin(Collider& /*other*/) {}
  virtual void OnTriggerEnd(Collider& /*other*/) {}
  virtual void OnTriggerBegin2D(Collider2D& /*other*/) {}
  virtual void OnTriggerEnd2D(Collider2D& /*other*/) {}
  virtual void OnContactBegin(const Collision& /*collision*/) {}

  // A problem with the content values of this component, or "" when there is none. The
  // content loader asks once the fields and references are filled, and reports the answer
  // as a content error naming the component's place in the file.
  virtual std::string CheckContent() const { return {}; }

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy: the engine calls it.
  bool isActiveAndEnabled() const { return live_; }

  // Timed sequences owned by this component.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Calls the named operation after `seconds` of scaled time; cancelled by the same name.
  void CallLater(std::string_view operation, float seconds);
  void CancelCall(std::string_view operation);
  bool IsCallPending(std::string_view operation) const;

  // Calls a named operation of this component's type; false if it has none of that name.
  bool Invoke(std::string_view operation, const Value& argument = {});

 private:
  friend class SceneObject;
  friend class Scene;

  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;     // enabled and active in hierarchy, as last applied
  bool created_ = false;  // OnCreate has run
  bool started_ = false;  // OnStart has run
  bool destroying_ = false;
};

namespace detail {

template <typename T>
void FillHandlerFlags(TypeInfo& info) {
  // A member pointer to a handler T does not override still has type `void (Component::*)()`.
  info.handlers.physicsStep = !std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>;
  info.handlers.frame = !std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>;
  info.handlers.afterFrame = !std::is_same_v<decltype(&T::OnAfterFrame), void (Component::*)()>;
}

}  // namespace detail

}  // namespace engine
