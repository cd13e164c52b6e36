#pragma once

namespace engine {

class TypeRegistry;

// Adds the physics module's content types: the settings, bodies, colliders (3D and 2D),
// joints and the PhysicsMaterial asset.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
