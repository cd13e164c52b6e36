#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/data/CheckpointData.h"

namespace Kestrel::Core::Entities {

// A collectable on the course. The rider entering its sphere starts a chase: the sphere
// shrinks and the checkpoint flies at the rider; entering the smaller sphere picks it up.
class Checkpoint : public engine::Component {
  FALLLINE_COMPONENT(Checkpoint)

 public:
  engine::Ref<engine::SceneObject> activeVisuals;  // shown while collectable
  engine::Ref<engine::SceneObject> deathVisuals;   // shown once picked up
  Data::CheckpointData* _checkpointData = nullptr;
  engine::Ref<engine::Rigidbody> _rigidbody;
  engine::Ref<engine::SphereCollider> _collider;

  bool isChasing() const { return static_cast<bool>(_chasableObject); }

  void OnStart() override;
  void OnFrame() override;
  void OnTriggerBegin(engine::Collider& other) override;
  // Back at rest at its start position, collectable again.
  void Reset();

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<Checkpoint>& t) {
    t.Field("activeVisuals", &Checkpoint::activeVisuals)
        .Field("deathVisuals", &Checkpoint::deathVisuals)
        .Field("_checkpointData", &Checkpoint::_checkpointData)
        .Field("_rigidbody", &Checkpoint::_rigidbody)
        .Field("_collider", &Checkpoint::_collider)
        .Operation("Reset", &Checkpoint::Reset);
  }

 private:
  void ChaseObject();

  engine::Ref<engine::SceneObject> _chasableObject;
  glm::vec3 _startPosition{0.0f};
};

// One of the rider's two detection spheres: checkpoints between the inner and the outer
// sphere are offered to the pointers.
class CheckpointDetector : public engine::Component {
  FALLLINE_COMPONENT(CheckpointDetector)

 public:
  enum class Type : uint8_t { Inner = 0, Outer = 1 };

  engine::Ref<class Player> _player;
  Type _colliderType = Type::Inner;

  void OnTriggerBegin(engine::Collider& other) override;
  void OnTriggerEnd(engine::Collider& other) override;

  std::string CheckContent() const override {
    return _player ? "" : "CheckpointDetector needs _player";
  }

  static void Describe(engine::TypeBuilder<CheckpointDetector>& t);
};

engine::EnumInfo DescribeEnum(CheckpointDetector::Type*);

}  // namespace Kestrel::Core::Entities
