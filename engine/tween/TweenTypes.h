#pragma once

namespace engine {

class TypeRegistry;

// The tween module's content-facing types. Tweens are made from code only, so this adds
// nothing today; programs call it with the other modules' registrations all the same.
void RegisterTweenTypes(TypeRegistry& registry);

}  // namespace engine
