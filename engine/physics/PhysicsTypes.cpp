/*
 * One chained expression hands the physics types to the given registry, the settings and material
 * first, then the 3D types, then the 2D ones, and keeps no state of its own.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/content/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& registry) {
  // Each Add returns something to call Add on again, so the list stays one statement.
  registry.Add<PhysicsSettings>()
      .Add<PhysicsMaterial>()
      .Add<Rigidbody>()
      .Add<SphereCollider>()
      .Add<BoxCollider>()
      .Add<CapsuleCollider>()
      .Add<MeshCollider>()
      .Add<HeightFieldCollider>()
      .Add<FixedJoint>()
      .Add<HingeJoint>()
      .Add<BallSocketJoint>()
      .Add<Rigidbody2D>()
      .Add<BoxCollider2D>()
      .Add<CircleCollider2D>()
      .Add<PolygonCollider2D>();
}

}  // namespace engine
