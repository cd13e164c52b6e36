#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

class RenderSystem;

enum class CameraClear { Color, SkyGradient };
EnumInfo DescribeEnum(CameraClear*);

// A perspective camera looking along its object's forward (+Z) with the object's up (+Y);
// the object's right (+X) is screen right. The renderer draws through the active camera:
// the first enabled camera flagged `main`, else the first enabled one.
//
// The projection works without GL (headless game logic uses it): screen points are pixels
// of engine().screenSize() with the origin at the bottom left.
class Camera : public Component {
  FALLLINE_COMPONENT(Camera)

 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;      // world units
  float farClip = 1000.0f;    // world units
  bool isMain = false;        // "main" in the content

  CameraClear clear = CameraClear::SkyGradient;
  glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};  // sRGB, when clearing with a colour
  glm::vec4 skyTopColor{0.33f, 0.55f, 0.85f, 1.0f};     // sRGB, at the top of the screen
  glm::vec4 skyBottomColor{0.85f, 0.91f, 0.98f, 1.0f};  // sRGB, at the bottom

  // Distance fog: none nearer than fogStart, full at fogEnd. With fogToSky the fog takes
  // the sky's colour behind each pixel, so far things melt into the sky.
  bool fog = false;
  float fogStart = 40.0f;  // world units from the camera
  float fogEnd = 160.0f;   // world units
  bool fogToSky = true;
  glm::vec4 fogColor{0.85f, 0.91f, 0.98f, 1.0f};  // sRGB, when not fogToSky

  static void Describe(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("main", &Camera::isMain)
        .Field("clear", &Camera::clear)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("skyTopColor", &Camera::skyTopColor)
        .Field("skyBottomColor", &Camera::skyBottomColor)
        .Field("fog", &Camera::fog)
        .Field("fogStart", &Camera::fogStart)
        .Field("fogEnd", &Camera::fogEnd)
        .Field("fogToSky", &Camera::fogToSky)
        .Field("fogColor", &Camera::fogColor);
  }

  void OnEnable() override;
  void OnDisable() override;

  // World to camera space: x right, y up, z forward (distance along the view direction).
  glm::mat4 viewMatrix() const;
  // The same from where the camera is drawn (Transform::SetDrawnPose): what the picture and
  // what is placed on it use.
  glm::mat4 drawnViewMatrix() const;
  // Camera space to GL clip space for the current screen size.
  glm::mat4 projectionMatrix() const;
  float aspect() const;
  // The clip distances the projection uses (kept apart and above zero).
  float nearPlane() const;
  float farPlane() const;

  // Pixels from the bottom left; z is the distance along the view direction (negative
  // behind the camera, where x and y mirror as the projection does).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // Through the drawn camera: where a drawn world point is in the picture.
  glm::vec3 DrawnWorldToScreenPoint(const glm::vec3& world) const;
  // The inverse: a pixel position and a distance along the view direction to a world point.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;

 private:
  glm::vec2 screenSize() const;
  glm::vec3 ToScreen(const glm::mat4& view, const glm::vec3& world) const;
  RenderSystem* system_ = nullptr;
};

}  // namespace engine
