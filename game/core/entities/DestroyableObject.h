#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Rigidbody;
}

namespace Kestrel::Core::Entities {

// A breakable: the rider entering its trigger swaps the intact version for the broken one,
// whose pieces (the rigid bodies under it, in hierarchy order) fly off with the rider's
// speed; the broken version is hidden again after a while of game time.
class DestroyableObject : public engine::Component {
  FALLLINE_COMPONENT(DestroyableObject)

 public:
  engine::Ref<engine::SceneObject> normalObject;     // required: shown until broken
  engine::Ref<engine::SceneObject> destroyedObject;  // required: its pieces' root
  float _speedDecrement = 0.8f;                      // rider speed to piece speed
  float _destroyedObjectActiveTime = 5.0f;           // seconds of game time

  // World positions of the pieces at set-up, in piece order.
  const std::vector<glm::vec3>& destroyedObjectChildPositions() const {
    return _destroyedObjectChildPositions;
  }

  void OnStart() override;
  void OnTriggerBegin(engine::Collider& other) override;
  // Intact again, pieces back in place and at rest. A running timer is left to run out.
  void Reset();
  engine::Routine ChangeObjects(glm::vec3 direction);

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<DestroyableObject>& t);

 private:
  std::vector<engine::Rigidbody*> Pieces() const;

  std::vector<glm::vec3> _destroyedObjectChildPositions;
};

}  // namespace Kestrel::Core::Entities
