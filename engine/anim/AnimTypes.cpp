/*
 * Registers the controller asset type and the component that plays it with the given registry.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/TypeRegistry.h"

namespace engine {

void RegisterAnimTypes(TypeRegistry& registry) {
  registry.Add<AnimatorController>().Add<Animator>();
}

}  // namespace engine
