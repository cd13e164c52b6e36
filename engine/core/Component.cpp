/*
 * Forwards a component's requests to whatever carries them out: its scene object, the engine's
 * routine scheduler, or the operations its type describes. The engine is reached through object_
 * and its scene, so timed calls need a component that already belongs to an object; object_ is
 * still null in a constructor.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

Transform& Component::transform() const {
  return object_->transform();
}
Scene& Component::scene() const {
  return object_->scene();
}
Engine& Component::engine() const {
  return object_->scene().engine();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  object_->RefreshLiveState();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return engine().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  engine().routines().Stop(handle);
}
void Component::StopAllRoutines() {
  engine().routines().StopAll(*this);
}

void Component::CallLater(std::string_view operation, float seconds) {
  engine().routines().CallLater(*this, operation, seconds);
}

void Component::CancelCall(std::string_view operation) {
  engine().routines().CancelCall(*this, operation);
}

bool Component::IsCallPending(std::string_view operation) const {
  return engine().routines().IsCallPending(*this, operation);
}

// GetType is virtual, so the name is looked up in the concrete type; an unknown name calls
// nothing.
bool Component::Invoke(std::string_view operation, const Value& argument) {
  const OperationInfo* op = GetType().FindOperation(operation);
  if (!op) return false;
  op->invoke(static_cast<Component*>(this), argument);
  return true;
}

}  // namespace engine
