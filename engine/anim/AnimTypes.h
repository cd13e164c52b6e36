#pragma once

namespace engine {

class TypeRegistry;

// AnimatorController (a JSON asset) and Animator.
void RegisterAnimTypes(TypeRegistry& registry);

}  // namespace engine
