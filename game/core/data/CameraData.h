#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// Tuning of the camera rig: the sky point, the flights and the offsets.
class CameraData : public engine::Asset {
  FALLLINE_ASSET(CameraData)

 public:
  enum class Axis : int32_t { x = 0, y = 1, z = 2 };

  glm::vec3 startScenePoint{0.0f};      // the sky point
  float startSceneMoveDuration = 0.0f;  // seconds of each flight (and of the screen waits)
  glm::vec3 offsetPoint{0.0f};          // constant offset from the followed point
  glm::vec3 directionOffset{0.0f};      // amplitude of the angle-dependent offset, per axis
  Axis directionOffsetSinAxis = Axis::x;
  Axis directionOffsetCosAxis = Axis::x;
  float directionOffsetSpeed = 0.0f;  // share of the gap closed per frame, 0-1

  static void Describe(engine::TypeBuilder<CameraData>& t) {
    t.Field("startScenePoint", &CameraData::startScenePoint)
        .Field("startSceneMoveDuration", &CameraData::startSceneMoveDuration)
        .Range(0, 3600)
        .Field("offsetPoint", &CameraData::offsetPoint)
        .Field("directionOffset", &CameraData::directionOffset)
        .Field("directionOffsetSinAxis", &CameraData::directionOffsetSinAxis)
        .Field("directionOffsetCosAxis", &CameraData::directionOffsetCosAxis)
        .Field("directionOffsetSpeed", &CameraData::directionOffsetSpeed)
        .Range(0, 1);
  }
};

inline engine::EnumInfo DescribeEnum(CameraData::Axis*) {
  return {"CameraData.Axis", {{"x", 0}, {"y", 1}, {"z", 2}}};
}

}  // namespace Kestrel::Core::Data
