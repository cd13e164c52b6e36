/*
 * Computes the camera's position from settings that other code writes: a target, per-axis follow
 * and fixed flags, and an angle. The setters only store values; UpdateCameraPosition turns them
 * into a position on its next call. With no target it returns at once, which leaves the camera to
 * the flights started by MoveToSky and MoveToStart. _camera and _cameraData are used without a
 * null test, so CheckContent's conditions must hold first.
 */
#include "game/core/managers/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/tween/TweenSystem.h"

namespace Kestrel::Core::Managers {

namespace {
bool IsAxis(int32_t axis) {
  return axis >= 0 && axis <= 2;
}
}  // namespace

std::string CameraManager::CheckContent() const {
  if (!_camera) return "CameraManager needs _camera";
  if (!_cameraData) return "CameraManager needs _cameraData";
  return {};
}

void CameraManager::SetTarget(engine::SceneObject* target, bool useX, bool useY, bool useZ) {
  _target = target;
  SetTargetFlags(useX, useY, useZ);
}

void CameraManager::SetTargetFlags(bool useX, bool useY, bool useZ) {
  _useTargetX = useX;
  _useTargetY = useY;
  _useTargetZ = useZ;
}

// Turns on the listed axes (0 x, 1 y, 2 z) and leaves the others as they were; other numbers are
// skipped.
void CameraManager::SetTargetFlagsOn(const std::vector<int32_t>& axes) {
  bool* flags[] = {&_useTargetX, &_useTargetY, &_useTargetZ};
  for (int32_t axis : axes)
    if (IsAxis(axis)) *flags[axis] = true;
}

// Changes the values alone, so an axis uses them just if its flag is already set.
void CameraManager::SetFixedPosition(const glm::vec3& value) {
  _fixedValues = value;
}

void CameraManager::SetFixedPosition(const glm::vec3& value, bool useX, bool useY, bool useZ) {
  _fixedValues = value;
  SetFixedFlags(useX, useY, useZ);
}

// Touches only the listed axes, in value and in flag, so the rest keep following or stay fixed.
void CameraManager::SetFixedPosition(const glm::vec3& value, const std::vector<int32_t>& axes) {
  bool* flags[] = {&_useFixedX, &_useFixedY, &_useFixedZ};
  for (int32_t axis : axes) {
    if (!IsAxis(axis)) continue;
    _fixedValues[axis] = value[axis];
    *flags[axis] = true;
  }
}

void CameraManager::SetFixedFlags(bool useX, bool useY, bool useZ) {
  _useFixedX = useX;
  _useFixedY = useY;
  _useFixedZ = useZ;
}

glm::vec3 CameraManager::GetRotatedDirectionVector() const {
  const auto sinAxis = static_cast<int32_t>(_cameraData->directionOffsetSinAxis);
  const auto cosAxis = static_cast<int32_t>(_cameraData->directionOffsetCosAxis);
  if (sinAxis == cosAxis)
    throw std::runtime_error("Invalid sine and cosine axis for direction vector");
  const float radians = _angle * (3.14159265358979f / 180.0f);
  glm::vec3 v(0.0f);
  // At 30 degrees with an offset of 4 on both axes, the sine axis gets 2 and the cosine axis about
  // 3.46.
  if (IsAxis(sinAxis)) v[sinAxis] += std::sin(radians) * _cameraData->directionOffset[sinAxis];
  if (IsAxis(cosAxis)) v[cosAxis] += std::cos(radians) * _cameraData->directionOffset[cosAxis];
  return v;
}

void CameraManager::UpdateCameraPosition() {
  const engine::SceneObject* target = _target.get();
  if (!target) return;
  // The camera is placed from the target's pose, and drawn from where the target is drawn
  // (between physics steps): the target then keeps its place in the picture.
  const glm::vec3 followed = target->transform().position();
  const glm::vec3 followedDrawn = target->transform().drawnPosition();
  const bool fixed[] = {_useFixedX, _useFixedY, _useFixedZ};
  const bool follow[] = {_useTargetX, _useTargetY, _useTargetZ};
  glm::vec3 position(0.0f);
  glm::vec3 drawn(0.0f);
  for (int a = 0; a < 3; ++a) {
    // A fixed value wins over following, and an axis with neither starts from 0.
    const float base = fixed[a] ? _fixedValues[a] : follow[a] ? followed[a] : 0.0f;
    const float drawnBase = fixed[a] ? _fixedValues[a] : follow[a] ? followedDrawn[a] : 0.0f;
    position[a] = base + _cameraData->offsetPoint[a];
    drawn[a] = drawnBase + _cameraData->offsetPoint[a];
  }
  if (_useDirectionOffset) {
    const glm::vec3 v = GetRotatedDirectionVector();  // a content error leaves the camera be
    const float k = std::clamp(_cameraData->directionOffsetSpeed, 0.0f, 1.0f);
    // Closes the share k of the gap per call: with k at 0.5, a step from 0 towards 8 gives 4, then
    // 6. At 1 it jumps there at once.
    _rotatedDirectionVector = _rotatedDirectionVector + (v - _rotatedDirectionVector) * k;
    position += _rotatedDirectionVector;
    drawn += _rotatedDirectionVector;
  }
  _position = position;
  engine::Transform& camera = _camera->transform();
  camera.SetPosition(_position);
  camera.SetDrawnPosition(drawn);
}

void CameraManager::FlyTo(const glm::vec3& destination) {
  engine::SceneObject& camera = *_camera;
  auto& tweens = engine().RequireSystem<engine::TweenSystem>();
  // An earlier flight would go on moving the same transform, so it is ended first.
  tweens.KillAll(&camera.transform());
  tweens.MoveTo(camera.transform(), destination, _cameraData->startSceneMoveDuration)
      .SetEase(engine::Ease::OutCubic)
      .RealTime();
}

void CameraManager::MoveToSky() {
  FlyTo(_cameraData->startScenePoint);
}

void CameraManager::MoveToStart(const glm::vec3& player) {
  _camera->transform().SetPosition(_cameraData->startScenePoint);
  FlyTo(player + _cameraData->offsetPoint);
}

}  // namespace Kestrel::Core::Managers
