/*
 * Checks where a camera rig puts its camera: each axis starts from a fixed value, the target's
 * coordinate or zero, and the offset point and a rotating direction offset are added on top. The
 * fixture joins the rig, a camera, a rider and one data record by pointer, so a test can still
 * change the record after set-up and the rig sees it. Tests pick the target and flags first and
 * then call the position update by hand. The flight test ticks the engine instead, which moves the
 * camera without that call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/managers/CameraManager.h"

using Kestrel::Core::Data::CameraData;
using Kestrel::Core::Managers::CameraManager;
using Axis = CameraData::Axis;

namespace {

// Compares component by component, so a failure names the axis that is off; the tolerance absorbs
// float rounding.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class CameraManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    data.offsetPoint = {0, 10, 20};
    data.directionOffset = {3, 4, 0};
    data.directionOffsetSinAxis = Axis::x;
    data.directionOffsetCosAxis = Axis::y;
    data.directionOffsetSpeed = 1.0f;
    data.startScenePoint = {0, 50, 100};
    data.startSceneMoveDuration = 1.0f;
    camera = &engine.scene().Spawn("Camera");
    rider = &engine.scene().Spawn("Rider");
    rider->transform().SetPosition({5, -30, 1});
    rig = &engine.scene().Spawn("Rig").AddComponent<CameraManager>();
    rig->_camera = camera;
    rig->_cameraData = &data;
  }

  engine::Engine engine;
  CameraData data;
  engine::SceneObject* camera = nullptr;
  engine::SceneObject* rider = nullptr;
  CameraManager* rig = nullptr;
};

TEST_F(CameraManagerTest, FollowsAxisByAxisWithFixedAxesWinning) {
  // With the rider at (5, -30, 1) and the offset point at (0, 10, 20), x gives 5 + 0 and y gives
  // -30 + 10 = -20.
  rig->SetTarget(rider, true, true, false);
  rig->UpdateCameraPosition();
  ExpectNear(camera->transform().position(), {5, -20, 20});  // z takes 0 plus the offset

  rig->SetTargetFlags(true, true, true);
  rig->SetFixedPosition({0, 7, 0}, std::vector<int32_t>{1, 5, -1});  // only y; the rest ignored
  EXPECT_TRUE(rig->_useFixedY);
  EXPECT_FALSE(rig->_useFixedX);
  EXPECT_FALSE(rig->_useFixedZ);
  // The fixed y replaces the rider's -30, giving 7 + 10 = 17, while z is now followed and gives 1
  // + 20 = 21.
  rig->UpdateCameraPosition();
  ExpectNear(camera->transform().position(), {5, 17, 21});

  rig->SetTarget(nullptr, true, true, true);  // no target: the camera stays
  // Moving the rider after the target is cleared exposes a rig that still holds on to it.
  rider->transform().SetPosition({100, 100, 100});
  rig->UpdateCameraPosition();
  ExpectNear(camera->transform().position(), {5, 17, 21});
}

TEST_F(CameraManagerTest, TheAngleOffsetSwingsBetweenTheCosineAndSineAxes) {
  struct Case {
    float angle;
    glm::vec3 offset;
  };
  // The sine scales x by 3 and the cosine scales y by 4, so 0 degrees gives only y and 90 degrees
  // only x.
  const Case cases[] = {{0.0f, {0, 4, 0}}, {90.0f, {3, 0, 0}}, {-90.0f, {-3, 0, 0}}};
  // With no axis followed the base is zero, leaving just the offset point plus the swing.
  rig->SetTarget(rider, false, false, false);
  rig->ToggleDirectionOffset(true);
  for (const Case& c : cases) {
    rig->SetDirectionAngle(c.angle);
    rig->UpdateCameraPosition();
    ExpectNear(rig->rotatedDirectionVector(), c.offset);
    ExpectNear(camera->transform().position(), data.offsetPoint + c.offset);
  }
}

TEST_F(CameraManagerTest, TheOffsetSpeedIsClampedAndSmoothsPerFrame) {
  struct Case {
    float speed;
    float expectedY;  // from 0 towards 4 in one update
  };
  // Speeds act as a fraction within 0 to 1: 0.5 covers half the way to 4, 7 counts as 1 and -3 as
  // 0.
  const Case cases[] = {{0.5f, 2.0f}, {0.0f, 0.0f}, {1.0f, 4.0f}, {7.0f, 4.0f}, {-3.0f, 0.0f}};
  rig->SetTarget(rider, false, false, false);
  rig->ToggleDirectionOffset(true);
  for (const Case& c : cases) {
    // Each case needs a new manager, because the smoothed vector must start from zero for the
    // expected values to hold.
    CameraManager& fresh = engine.scene().Spawn("Fresh").AddComponent<CameraManager>();
    fresh._camera = camera;
    fresh._cameraData = &data;
    data.directionOffsetSpeed = c.speed;
    fresh.SetTarget(rider, false, false, false);
    fresh.ToggleDirectionOffset(true);
    fresh.UpdateCameraPosition();
    EXPECT_NEAR(fresh.rotatedDirectionVector().y, c.expectedY, 1e-5f) << c.speed;
  }
}

TEST_F(CameraManagerTest, EqualSineAndCosineAxesAreAnErrorAndTheCameraStays) {
  data.directionOffsetCosAxis = Axis::x;
  rig->SetTarget(rider, true, true, false);
  rig->ToggleDirectionOffset(true);
  // A place the rig would not compute itself, so a partial update before the throw would show.
  camera->transform().SetPosition({1, 2, 3});
  EXPECT_THROW(
      {
        try {
          rig->UpdateCameraPosition();
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "Invalid sine and cosine axis for direction vector");
          // Rethrown so that the enclosing EXPECT_THROW still sees the exception after its message
          // is checked.
          throw;
        }
      },
      std::runtime_error);
  ExpectNear(camera->transform().position(), {1, 2, 3});
}

TEST_F(CameraManagerTest, FlightsRunOnRealTimeWithACubicEaseOut) {
  // Game time stands still from here on, so only unscaled time can carry the flights.
  engine.time().SetTimeScale(0.0f);
  rig->MoveToStart({0, 0, 0});
  ExpectNear(camera->transform().position(), data.startScenePoint);
  for (int i = 0; i < 30; ++i) engine.Tick(1.0f / 60.0f);
  // Half-way in time, out-cubic has covered 1 - 0.5^3 of the way.
  const glm::vec3 halfWay =
      data.startScenePoint + (data.offsetPoint - data.startScenePoint) * 0.875f;
  ExpectNear(camera->transform().position(), halfWay);
  // One tick more than the 60 that fill the second, so rounding in the summed frame times cannot
  // leave the flight short of its end.
  for (int i = 0; i < 31; ++i) engine.Tick(1.0f / 60.0f);
  ExpectNear(camera->transform().position(), data.offsetPoint);

  rig->MoveToSky();
  for (int i = 0; i < 61; ++i) engine.Tick(1.0f / 60.0f);
  ExpectNear(camera->transform().position(), data.startScenePoint);
}

TEST_F(CameraManagerTest, TheCameraIsDrawnFromWhereTheTargetIsDrawnOnTheAxesItFollows) {
  rig->SetTarget(rider, true, true, true);
  rig->SetFixedPosition({0, 7, 0}, std::vector<int32_t>{1});
  // The drawn place differs from the physical one by (-1, 1, 2); the camera's drawn place takes
  // over the x and z parts only.
  rider->transform().SetDrawnPosition({4, -29, 3});  // drawn between physics steps
  rig->UpdateCameraPosition();
  ExpectNear(camera->transform().position(), {5, 17, 21});
  ExpectNear(camera->transform().drawnPosition(), {4, 17, 23});  // the fixed y is not followed
}

TEST_F(CameraManagerTest, FollowingAMovingBodyKeepsItsDrawnPlaceInThePicture) {
  auto& body = rider->AddComponent<engine::Rigidbody>();
  // Without gravity the velocity stays constant, which the equal per-frame steps below rely on.
  body.SetUseGravity(false);
  body.SetVelocity({3, -20, 0});
  rig->SetTarget(rider, true, true, false);
  glm::vec3 lastCamera(0.0f);
  for (int frame = 0; frame < 40; ++frame) {
    engine.Tick(1.0f / 60.0f);
    rig->UpdateCameraPosition();  // as the game controller does after every frame
    const engine::Transform& drawnCamera = camera->transform();
    const glm::vec3 seen = rider->transform().drawnPosition() - drawnCamera.drawnPosition();
    // The offset hides 10 units of y, and the unfollowed z leaves the rider's 1 against the
    // camera's 20.
    ExpectNear(seen, glm::vec3(0, -10, 1 - 20));
    // The world goes by evenly: the drawn camera moves by the frame's share every frame.
    if (frame > 3)
      ExpectNear(drawnCamera.drawnPosition() - lastCamera, glm::vec3(3, -20, 0) / 60.0f);
    // Starts as zero, so the first frame has no real predecessor to be compared with.
    lastCamera = drawnCamera.drawnPosition();
  }
}

}  // namespace
