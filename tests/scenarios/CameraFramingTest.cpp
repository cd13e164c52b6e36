// The camera leads the rider in the direction it rides, but never so far that the rider
// leaves the picture: held at the sharpest turn either way, the rider stays well inside
// the screen's width, through the real content's camera and rider tuning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/GameProgram.h"
#include "game/core/managers/GameManager.h"

namespace {

using Kestrel::Core::Managers::GameManager;

// Where the rider is in the picture, frame by frame while the race runs: the camera was
// placed after the last frame, from the rider as it was then.
class RiderInView : public engine::System {
 public:
  RiderInView(engine::Engine& engine, float& leftmost, float& rightmost, int& frames)
      : engine_(engine), leftmost_(leftmost), rightmost_(rightmost), frames_(frames) {}

  void AdvanceTimers(float /*scaled*/, float /*unscaled*/) override {
    engine::Scene& scene = engine_.scene();
    engine::SceneObject* rider = scene.Find("Rider");
    engine::SceneObject* game = scene.Find("Game");
    engine::SceneObject* camera = scene.Find("Camera");
    if (!rider || !game || !camera) return;
    if (game->GetComponent<GameManager>()->state() != GameManager::State::Normal) return;
    const glm::vec3 at =
        camera->GetComponent<engine::Camera>()->WorldToScreenPoint(rider->transform().position());
    leftmost_ = std::min(leftmost_, at.x);
    rightmost_ = std::max(rightmost_, at.x);
    ++frames_;
  }

 private:
  engine::Engine& engine_;
  float& leftmost_;
  float& rightmost_;
  int& frames_;
};

TEST(CameraFramingTest, TheRiderStaysInThePictureAtTheSharpestTurnEitherWay) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "fallline-framing-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  float leftmost = std::numeric_limits<float>::max();
  float rightmost = std::numeric_limits<float>::lowest();
  int frames = 0;
  engine::Program program = fallline::GameProgram();
  program.modules.push_back([&](engine::Engine& engine, engine::TypeRegistry&) {
    engine.AddSystem<RiderInView>(engine, leftmost, rightmost, frames);
  });
  // Space starts the race; each held key turns the board to its limit within a second and
  // keeps it there, long enough for the camera's lead to settle.
  std::ofstream(dir / "script.json") << R"({"events": [
    {"t": 2.0, "type": "key", "key": "Space", "hold": 0.1},
    {"t": 2.5, "type": "key", "key": "Right", "hold": 3.0},
    {"t": 5.5, "type": "key", "key": "Left", "hold": 4.0}]})";
  std::ostringstream out, err;
  const std::vector<std::string> args = {
      "--headless", "--scene", "Test Level", "--store", "currentlevel=0", "--seconds", "9.5",
      "--save", (dir / "progress.db").string(), "--input", (dir / "script.json").string()};
  ASSERT_EQ(engine::RunProgram(args, program, out, err), 0) << err.str();
  std::filesystem::remove_all(dir);

  ASSERT_GT(frames, 300) << "the race did not run";
  // 720 pixels wide: the rider's middle keeps a sixth of the width from either edge.
  EXPECT_GE(leftmost, 120.0f) << "rightmost " << rightmost;
  EXPECT_LE(rightmost, 600.0f) << "leftmost " << leftmost;
}

}  // namespace
