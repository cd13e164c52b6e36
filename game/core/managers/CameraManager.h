#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "game/core/data/CameraData.h"

namespace Kestrel::Core::Managers {

// Places the game camera after every frame, axis by axis: a fixed value, the followed
// target's coordinate or 0, plus a constant offset and, when on, an offset that swings
// with the board's angle and is smoothed from frame to frame. It also flies the camera
// between the sky point and the rider. It never rotates the camera. The camera is drawn from
// where the target is drawn (Transform::SetDrawnPose), so the target stays put in the picture.
class CameraManager : public engine::Component {
  FALLLINE_COMPONENT(CameraManager)

 public:
  using Axis = Data::CameraData::Axis;

  engine::Ref<engine::SceneObject> _camera;
  Data::CameraData* _cameraData = nullptr;

  // Written directly by the game controller.
  engine::Ref<engine::SceneObject> _target;
  bool _useTargetX = false, _useTargetY = false, _useTargetZ = false;
  glm::vec3 _fixedValues{0.0f};
  bool _useFixedX = false, _useFixedY = false, _useFixedZ = false;
  bool _useDirectionOffset = false;
  float _angle = 0.0f;  // degrees

  void SetTarget(engine::SceneObject* target, bool useX, bool useY, bool useZ);
  void SetTargetFlags(bool useX, bool useY, bool useZ);
  void SetTargetFlagsOn(const std::vector<int32_t>& axes);
  void SetFixedPosition(const glm::vec3& value);
  void SetFixedPosition(const glm::vec3& value, bool useX, bool useY, bool useZ);
  void SetFixedPosition(const glm::vec3& value, const std::vector<int32_t>& axes);
  void SetFixedFlags(bool useX, bool useY, bool useZ);
  void ToggleDirectionOffset(bool value) { _useDirectionOffset = value; }
  void SetDirectionAngle(float value) { _angle = value; }
  void MoveToSky();
  void MoveToStart(const glm::vec3& player);
  void UpdateCameraPosition();

  const glm::vec3& position() const { return _position; }
  const glm::vec3& rotatedDirectionVector() const { return _rotatedDirectionVector; }

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<CameraManager>& t) {
    t.Field("_camera", &CameraManager::_camera)
        .Field("_cameraData", &CameraManager::_cameraData)
        .Operation("MoveToSky", &CameraManager::MoveToSky)
        .Operation("ToggleDirectionOffset", &CameraManager::ToggleDirectionOffset);
  }

 private:
  // The raw angle-dependent offset; throws when the sine and cosine axes are the same.
  glm::vec3 GetRotatedDirectionVector() const;
  void FlyTo(const glm::vec3& destination);

  glm::vec3 _position{0.0f};
  glm::vec3 _rotatedDirectionVector{0.0f};
};

}  // namespace Kestrel::Core::Managers
