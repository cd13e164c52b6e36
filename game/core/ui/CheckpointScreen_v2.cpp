#include "game/core/ui/CheckpointScreen_v2.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstddef>

#include "engine/core/Scene.h"

namespace Kestrel::Core::UI {

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kPointerWidth = 0.5f;   // x scale of every pointer
constexpr size_t kTargetCapacity = 16;  // detected at once in a typical course; grows if needed

// A zero vector stays zero rather than turning into NaNs.
glm::vec3 NormalizedOrZero(const glm::vec3& v) {
  const float length = glm::length(v);
  return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

void CheckpointScreen_v2::Init() {
  if (initialised_) return;
  initialised_ = true;
  _targets.reserve(kTargetCapacity);
  if (!pointer || !pointerTemplate || !playerData) return;

  engine::SceneObject& source = pointer->object();
  engine::SceneObject* parent = source.parent();
  const float maxCount = playerData->checkpointPointerMaxCount;
  // Counting against a float: 2.5 gives three pointers, 0 none.
  for (int i = 0; static_cast<float>(i) < maxCount; ++i) {
    engine::SceneObject& copy = scene().Instantiate(*pointerTemplate, parent);
    _pointers.emplace_back(copy.GetComponentInChildren<engine::UiImage>(true));
  }
  source.SetActive(false);
}

void CheckpointScreen_v2::Reset() {
  _targets.clear();
  for (const engine::Ref<engine::UiImage>& image : _pointers)
    if (image) image->object().SetActive(false);
}

void CheckpointScreen_v2::AddTarget(engine::Transform* target) {
  _targets.emplace_back(target ? &target->object() : nullptr);
}

void CheckpointScreen_v2::RemoveTarget(engine::Transform* target) {
  // Null matches the first empty entry, as an equality test would.
  const engine::SceneObject* wanted = target ? &target->object() : nullptr;
  for (auto it = _targets.begin(); it != _targets.end(); ++it) {
    if (it->get() == wanted) {
      _targets.erase(it);
      return;
    }
  }
}

float CheckpointScreen_v2::CalculateAngle(const glm::vec3& playerPosition,
                                          const glm::vec3& targetPosition) {
  return std::atan2(playerPosition.x - targetPosition.x, playerPosition.y - targetPosition.y) *
         kRadToDeg;
}

void CheckpointScreen_v2::ShowPointers(const glm::vec3& playerPosition) {
  if (!playerData) return;
  const Data::PlayerData& data = *playerData;

  // Passed targets become empty entries; they stay in the list until Reset.
  for (engine::Ref<engine::SceneObject>& entry : _targets) {
    engine::SceneObject* target = entry.get();
    if (!target) continue;
    const float angle = CalculateAngle(playerPosition, target->transform().position());
    if (std::abs(angle) >= data.checkpointPointerRemoveAngle) entry.Reset();
  }

  const float rangeSpan = data.checkpointDetectionMaxRange - data.checkpointDetectionMinRange;
  const float scaleSpan = data.checkpointPointerMaxScale - data.checkpointPointerMinScale;
  size_t used = 0;
  for (const engine::Ref<engine::SceneObject>& entry : _targets) {
    if (used >= _pointers.size()) break;
    engine::SceneObject* target = entry.get();
    if (!target) continue;
    engine::UiImage* image = _pointers[used].get();
    ++used;
    if (!image) continue;  // a pool pointer destroyed by someone else keeps its slot

    const glm::vec3 fromTarget = playerPosition - target->transform().position();
    const glm::vec3 n = NormalizedOrZero(fromTarget);
    const float a = std::fmod(std::atan2(n.y, n.x) * kRadToDeg, 360.0f);
    const float distance = glm::length(fromTarget);  // world units
    // Not clamped: outside the detection range the length goes past either scale.
    const float length = data.checkpointPointerMaxScale -
                         (distance - data.checkpointDetectionMinRange) / rangeSpan * scaleSpan;

    engine::SceneObject& object = image->object();
    object.SetActive(true);
    engine::Transform& placed = object.transform();
    placed.SetLocalEulerAngles({0.0f, 0.0f, a + 90.0f});
    // The ring's rotation maps world directions into this frame, so n is used as it is.
    placed.SetLocalPosition(n * data.checkpointPointerDistance);
    placed.SetLocalScale({kPointerWidth, length, 0.0f});
  }

  // Everything not pointed this frame goes off; only changes reach the handlers.
  for (size_t i = used; i < _pointers.size(); ++i)
    if (engine::UiImage* image = _pointers[i].get()) image->object().SetActive(false);
}

}  // namespace Kestrel::Core::UI
