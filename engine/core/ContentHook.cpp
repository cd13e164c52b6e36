#include "engine/core/ContentHook.h"

#include "engine/core/SceneObject.h"

namespace engine {

void ContentHook::Raise() const {
  // The calls are content: nothing changes them while the game runs, so they are raised
  // in place (objects a call destroys go at the end of the frame).
  for (const HookCall& call : calls) {
    if (SceneObject* target = call.target.get()) target->Send(call.operation, call.argument);
  }
}

}  // namespace engine
