#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// The rider's tuning. Speeds in world units per second, angles in degrees.
class PlayerData : public engine::Asset {
  FALLLINE_ASSET(PlayerData)

 public:
  // Fraction of the gap to the target velocity closed per physics step (0-1, not clamped).
  float accelarationCoefficient = 0.0f;
  // Length of the target velocity; at or above it no steering applies.
  float maxSpeed = 0.0f;
  // Upward impulse of a jump made at maxSpeed; scales with the current speed.
  float maxJumpSpeed = 0.0f;
  float runOutDeceleration = 12.0f;  // world units/s^2 of braking past the finish line
  float maxAngle = 0.0f;  // limit of the board angle
  // How much a turned board slows the acceleration (0 not at all, 1 by the cosine).
  float speedToAngleCoefficient = 0.0f;
  // Planar speed kept per ground step while the turn coefficient is +-30 degrees.
  float speedTurningCoefficient = 1.0f;
  float checkpointDetectionMinRange = 0.0f;  // inner checkpoint sphere radius
  float checkpointDetectionMaxRange = 0.0f;  // outer checkpoint sphere radius
  float checkpointPointerDistance = 0.0f;
  float checkpointPointerRemoveAngle = 0.0f;  // degrees off straight ahead
  float checkpointPointerMinScale = 0.0f;
  float checkpointPointerMaxScale = 0.0f;
  float checkpointPointerMaxCount = 0.0f;
  float sensitivity = 1.0f;            // degrees of board angle per pixel of drag
  float particlesBaseEmission = 0.0f;  // snow per side at full speed, particles per second
  float particlesMaxEmission = 0.0f;   // snow on the braking side
  glm::vec2 boardSize{0.0f};           // board footprint, world units

  static void Describe(engine::TypeBuilder<PlayerData>& t) {
    t.Field("accelarationCoefficient", &PlayerData::accelarationCoefficient)
        .Field("maxSpeed", &PlayerData::maxSpeed)
        .Range(0, 1000)
        .Field("runOutDeceleration", &PlayerData::runOutDeceleration)
        .Range(0, 1000)
        .Field("maxJumpSpeed", &PlayerData::maxJumpSpeed)
        .Range(0, 1000)
        .Field("maxAngle", &PlayerData::maxAngle)
        .Range(0, 180)
        .Field("speedToAngleCoefficient", &PlayerData::speedToAngleCoefficient)
        .Field("speedTurningCoefficient", &PlayerData::speedTurningCoefficient)
        .Field("checkpointDetectionMinRange", &PlayerData::checkpointDetectionMinRange)
        .Range(0, 100000)
        .Field("checkpointDetectionMaxRange", &PlayerData::checkpointDetectionMaxRange)
        .Range(0, 100000)
        .Field("checkpointPointerDistance", &PlayerData::checkpointPointerDistance)
        .Field("checkpointPointerRemoveAngle", &PlayerData::checkpointPointerRemoveAngle)
        .Range(0, 360)
        .Field("checkpointPointerMinScale", &PlayerData::checkpointPointerMinScale)
        .Field("checkpointPointerMaxScale", &PlayerData::checkpointPointerMaxScale)
        .Field("checkpointPointerMaxCount", &PlayerData::checkpointPointerMaxCount)
        .Range(0, 100)
        .Field("sensitivity", &PlayerData::sensitivity)
        .Field("particlesBaseEmission", &PlayerData::particlesBaseEmission)
        .Range(0, 100000)
        .Field("particlesMaxEmission", &PlayerData::particlesMaxEmission)
        .Range(0, 100000)
        .Field("boardSize", &PlayerData::boardSize);
  }
};

}  // namespace Kestrel::Core::Data
