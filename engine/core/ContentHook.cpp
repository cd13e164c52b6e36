#include "engine/core/ContentHook.h"

#include "engine/core/SceneObject.h"

namespace engine {

void ContentHook::Raise() const {
  // A copy: a call may change the hook's own object.
  const std::vector<HookCall> snapshot = calls;
  for (const HookCall& call : snapshot) {
    if (SceneObject* target = call.target.get()) target->Send(call.operation, call.argument);
  }
}

}  // namespace engine
