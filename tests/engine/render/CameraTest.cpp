/*
 * Checks where a camera puts world points on the screen, the way back, and which of several
 * cameras the render system uses. The fixture's engine holds the scene and the screen size, and
 * AddCamera puts a ready camera into that scene. Expected pixels are worked out by hand, counted
 * from the bottom left, with z as the depth along the view.
 */
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace {

// No window and no GL here: the projection must work headless.
class CameraTest : public testing::Test {
 protected:
  // Transform and component are set up before Attach, so the object joins the scene complete. The
  // returned reference is good until the object is destroyed.
  engine::Camera& AddCamera(glm::vec3 position, glm::vec3 euler, const char* name = "Camera") {
    auto& object = engine.scene().CreateObject(name);
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalEulerAngles(euler);
    auto& camera = object.AddComponent<engine::Camera>();
    engine.scene().Attach(object);
    return camera;
  }

  engine::Engine engine;  // screen 720 x 1280
};

// Half the screen height over the distance at which a unit offset reaches the screen edge.
const float kPixelsPerUnitAt10Y = 640.0f / (10.0f * std::tan(glm::radians(30.0f)));
// About 640 / (10 * 0.577) = 110.9 pixels. The 30 degrees are half of the camera's default
// vertical view of 60.
const float kPixelsPerUnitAt10X = kPixelsPerUnitAt10Y;  // square pixels

TEST_F(CameraTest, WorldPointsLandWhereTheCameraSeesThem) {
  struct Case {
    const char* what;
    glm::vec3 cameraPosition;
    glm::vec3 cameraEuler;
    glm::vec3 world;
    glm::vec3 screen;
  };
  // Depth is measured from the camera, so z 7 seen from z -3 gives 10, and a point behind gives a
  // negative depth. In the pitched case the point is 5 below and 5 * sqrt(3) ahead: an angle of 30
  // degrees and a distance of sqrt(25 + 75) = 10.
  const Case cases[] = {
      {"straight ahead", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {360, 640, 10}},
      {"to the right", {0, 0, 0}, {0, 0, 0}, {1, 0, 10}, {360 + kPixelsPerUnitAt10X, 640, 10}},
      {"above", {0, 0, 0}, {0, 0, 0}, {0, 1, 10}, {360, 640 + kPixelsPerUnitAt10Y, 10}},
      {"left and below",
       {0, 0, 0},
       {0, 0, 0},
       {-1, -1, 10},
       {360 - kPixelsPerUnitAt10X, 640 - kPixelsPerUnitAt10Y, 10}},
      {"ahead of a moved camera", {5, 2, -3}, {0, 0, 0}, {5, 2, 7}, {360, 640, 10}},
      // Turned to look along +X: its right is -Z.
      {"turned right, ahead", {0, 0, 0}, {0, 90, 0}, {10, 0, 0}, {360, 640, 10}},
      {"turned right, to its right",
       {0, 0, 0},
       {0, 90, 0},
       {10, 0, -1},
       {360 + kPixelsPerUnitAt10X, 640, 10}},
      // Pitched down 30 degrees: a point 30 degrees below the horizon is at the centre.
      {"pitched down", {0, 10, 0}, {30, 0, 0}, {0, 10 - 5, 5 * std::sqrt(3.0f)}, {360, 640, 10}},
      {"behind", {0, 0, 0}, {0, 0, 0}, {0, 0, -4}, {360, 640, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Camera& camera = AddCamera(c.cameraPosition, c.cameraEuler);
    const glm::vec3 screen = camera.WorldToScreenPoint(c.world);
    EXPECT_NEAR(screen.x, c.screen.x, 0.05f);
    EXPECT_NEAR(screen.y, c.screen.y, 0.05f);
    EXPECT_NEAR(screen.z, c.screen.z, 1e-4f);
    // Both calls are needed here so that the next case starts without this camera.
    engine.scene().Destroy(camera.object());
    engine.scene().DestroyMarked();
  }
}

// Turns about all three axes and a view angle other than the default catch an inverse that holds
// just for simple cameras. The depth in screen.z is what makes the way back unique; a pixel alone
// stands for a whole line of points.
TEST_F(CameraTest, ScreenToWorldUndoesWorldToScreen) {
  engine::Camera& camera = AddCamera({1, 3, -2}, {20, -35, 5});
  camera.fieldOfView = 45.0f;
  for (const glm::vec3 world : {glm::vec3(0, 0, 10), glm::vec3(-4, 1, 6), glm::vec3(3, -2, 20)}) {
    const glm::vec3 screen = camera.WorldToScreenPoint(world);
    const glm::vec3 back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
  }
}

TEST_F(CameraTest, ProjectionFollowsTheScreenSize) {
  engine::Camera& camera = AddCamera({0, 0, 0}, {0, 0, 0});
  // The size changes after the camera exists, so the projection must use the current size. One
  // unit up at depth 10 is now 360 / 5.77 = 62.4 pixels, down from 110.9 on the taller screen.
  engine.SetScreenSize({1280, 720});  // landscape: wider view, same vertical angle
  const glm::vec3 centre = camera.WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(centre.x, 640.0f, 0.05f);
  EXPECT_NEAR(centre.y, 360.0f, 0.05f);
  const glm::vec3 up = camera.WorldToScreenPoint({0, 1, 10});
  EXPECT_NEAR(up.y - 360.0f, 360.0f / (10.0f * std::tan(glm::radians(30.0f))), 0.05f);
}

// A main camera wins over an earlier one, but only while it is enabled; otherwise the choice falls
// back to the first usable camera, or to null.
TEST_F(CameraTest, ActiveCameraIsTheMainOneElseTheFirstEnabled) {
  auto& render = engine.RequireSystem<engine::RenderSystem>();
  EXPECT_EQ(render.activeCamera(), nullptr);

  engine::Camera& first = AddCamera({0, 0, 0}, {0, 0, 0}, "First");
  engine::Camera& second = AddCamera({0, 0, 0}, {0, 0, 0}, "Second");
  EXPECT_EQ(render.activeCamera(), &first);

  second.isMain = true;
  EXPECT_EQ(render.activeCamera(), &second);

  second.SetEnabled(false);
  EXPECT_EQ(render.activeCamera(), &first);

  // Switching off the object takes its camera out too, though the camera itself was not disabled.
  // The second is still disabled, so none is left.
  first.object().SetActive(false);
  EXPECT_EQ(render.activeCamera(), nullptr);
  second.SetEnabled(true);
  EXPECT_EQ(render.activeCamera(), &second);
}

}  // namespace
