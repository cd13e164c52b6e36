#pragma once

#include <glm/vec3.hpp>

#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "game/core/data/PlayerData.h"

namespace Kestrel::Core::UI {

// A ring of pointer images around the rider, one per checkpoint the rider has detected and
// not yet passed; closer checkpoints get longer pointers. The rider's detect and undetect
// callbacks feed AddTarget / RemoveTarget, and the controller calls ShowPointers with the
// rider's position after every frame.
class CheckpointScreen_v2 : public engine::Component {
  FALLLINE_COMPONENT(CheckpointScreen_v2)

 public:
  // The pointer in the scene: copies go under its parent, and it is switched off once the
  // pool is made. `pointerTemplate` is the hierarchy each copy is built from (its root, or
  // a descendant, carries the image).
  engine::Ref<engine::UiImage> pointer;
  engine::Template* pointerTemplate = nullptr;
  Data::PlayerData* playerData = nullptr;

  // Builds the pool: checkpointPointerMaxCount rounded up. Runs once; later calls do nothing.
  void Init();
  // Forgets every target and switches every pointer off.
  void Reset();
  // Appends a target; the same checkpoint may be added twice, and null adds an empty entry.
  void AddTarget(engine::Transform* target);
  // Removes the first entry equal to `target` (null: the first empty entry), if any.
  void RemoveTarget(engine::Transform* target);
  // Degrees: 0 when the target lies straight towards -y from the player, +-180 towards +y.
  static float CalculateAngle(const glm::vec3& playerPosition, const glm::vec3& targetPosition);
  // Empties passed targets, then points one pool pointer at each remaining target in order.
  void ShowPointers(const glm::vec3& playerPosition);

  // Read-only views for the controller and tests. An empty Ref is an emptied entry (passed,
  // added as null, or a checkpoint that has since been destroyed).
  const std::vector<engine::Ref<engine::UiImage>>& pointers() const { return _pointers; }
  const std::vector<engine::Ref<engine::SceneObject>>& targets() const { return _targets; }

  void OnStart() override { Init(); }

  std::string CheckContent() const override {
    return pointer && pointerTemplate && playerData
               ? ""
               : "CheckpointScreen_v2 needs pointer, pointerTemplate and playerData";
  }

  static void Describe(engine::TypeBuilder<CheckpointScreen_v2>& t) {
    t.Field("pointer", &CheckpointScreen_v2::pointer)
        .Field("pointerTemplate", &CheckpointScreen_v2::pointerTemplate)
        .Field("playerData", &CheckpointScreen_v2::playerData)
        .Operation("Init", &CheckpointScreen_v2::Init)
        .Operation("Reset", &CheckpointScreen_v2::Reset);
  }

 private:
  std::vector<engine::Ref<engine::UiImage>> _pointers;  // the pool, in creation order
  // Detected checkpoints in detection order, held by their objects so that a destroyed
  // checkpoint reads as an empty entry instead of dangling.
  std::vector<engine::Ref<engine::SceneObject>> _targets;
  bool initialised_ = false;
};

}  // namespace Kestrel::Core::UI
