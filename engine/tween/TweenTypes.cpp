/*
 * Supplies a registration step that leaves the registry it receives untouched.
 */
#include "engine/tween/TweenTypes.h"

#include "engine/content/TypeRegistry.h"

namespace engine {

void RegisterTweenTypes(TypeRegistry& /*registry*/) {}

}  // namespace engine
