// motion_bench: how evenly the ride moves on the screen at a display rate. It plays a level
// headless with the autopilot at --fps and, every frame the rider races on the snow, takes
// the rider's and the camera's per-frame step both where they are simulated (what a picture
// drawn from the physics' fixed steps shows) and where they are drawn (the camera's while it
// follows the rider down the slope: how the world goes by), as a share of speed × frame
// time (1 is perfectly even). It also times the physics' per-frame placing of the drawn
// poses (PhysicsSystem::AfterPhysicsSteps).

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/System.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/GameProgram.h"
#include "game/core/managers/CameraManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Series {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  // min / p5 / median / p95 / max
  std::string Summary() {
    if (values.empty()) return "-";
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[static_cast<size_t>(q * (values.size() - 1))]; };
    return fmt::format("{:.3f} / {:.3f} / {:.3f} / {:.3f} / {:.3f}", values.front(), at(0.05),
                       at(0.5), at(0.95), values.back());
  }
};

struct Measure {
  Series riderPose, riderDrawn, cameraPose, cameraDrawn;  // per-frame step / (speed × frame)
  double placeSeconds = 0.0;
  uint64_t placeCalls = 0;
};
Measure* current = nullptr;

// Samples after everything of the frame has been placed (its Render hook, called every frame:
// the headless run has no context, so nothing is drawn).
class MotionMeter : public engine::System {
 public:
  explicit MotionMeter(engine::Engine& engine) : engine_(engine) {}
  void OnSceneLoaded(engine::Scene& /*scene*/) override { had_ = false; }
  void AdvanceTimers(float /*scaledStep*/, float /*unscaledStep*/) override {
    // As a run that draws its frames (a headless one leaves the drawn poses out).
    engine_.SetDrawsFrames(true);
    engine_.SetRendering(true);
    // The cost of placing the drawn poses: the same call again, timed, a few times a frame.
    if (auto* physics = engine_.GetSystem<engine::PhysicsSystem>()) {
      constexpr int kRepeats = 16;
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kRepeats; ++i) physics->AfterPhysicsSteps();
      current->placeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
      current->placeCalls += kRepeats;
    }
  }
  void Render() override {
    engine::SceneObject* rider = engine_.scene().Find("Rider");
    const auto* render = engine_.GetSystem<engine::RenderSystem>();
    const engine::Camera* camera = render ? render->activeCamera() : nullptr;
    const engine::Rigidbody* body = rider ? rider->GetComponent<engine::Rigidbody>() : nullptr;
    const float frame = engine_.time().unscaledDeltaTime() * engine_.time().timeScale();
    if (!body || !camera || frame <= 0.0f) {
      had_ = false;
      return;
    }
    const glm::vec3 velocity = body->velocity();
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    Sample now{rider->transform().position(), rider->transform().drawnPosition(),
               camera->transform().position(), camera->transform().drawnPosition()};
    // Racing on the snow at speed; the camera following down the slope (not flying, nor held
    // at the finish's height).
    const bool riding = speed > 5.0f && std::abs(velocity.z) < 0.5f;
    const auto* rig = engine_.scene().FindComponent<Kestrel::Core::Managers::CameraManager>();
    now.following = rig && rig->_target.get() == rider && rig->_useTargetY && !rig->_useFixedY;
    if (had_ && riding && last_.riding) {
      const double expected = static_cast<double>(speed) * frame;
      auto share = [&](const glm::vec3& a, const glm::vec3& b) {
        return glm::length(glm::vec2(a - b)) / expected;
      };
      current->riderPose.Add(share(now.riderPose, last_.riderPose));
      current->riderDrawn.Add(share(now.riderDrawn, last_.riderDrawn));
      if (now.following && last_.following) {
        current->cameraPose.Add(share(now.cameraPose, last_.cameraPose));
        current->cameraDrawn.Add(share(now.cameraDrawn, last_.cameraDrawn));
      }
    }
    last_ = now;
    last_.riding = riding;
    had_ = true;
  }

 private:
  struct Sample {
    glm::vec3 riderPose, riderDrawn, cameraPose, cameraDrawn;
    bool riding = false;
    bool following = false;
  };
  engine::Engine& engine_;
  Sample last_{};
  bool had_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"How evenly the ride moves at a display rate, simulated against drawn"};
  int level = 3;
  std::string fpsList = "30,60,144";
  std::string seconds = "60";
  std::string content = FALLLINE_CONTENT_DIR;
  app.add_option("--level", level, "the level, 1-based")->capture_default_str();
  app.add_option("--fps", fpsList, "display rates, comma separated")->capture_default_str();
  app.add_option("--seconds", seconds, "seconds of each run")->capture_default_str();
  app.add_option("--content", content, "the content root")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  engine::Program program = fallline::GameProgram();
  program.modules.push_back(
      [](engine::Engine& engine, engine::TypeRegistry&) { engine.AddSystem<MotionMeter>(engine); });
  std::printf("per-frame step / (speed x frame time), min / p5 / median / p95 / max\n");
  std::stringstream list(fpsList);
  std::string item;
  while (std::getline(list, item, ',')) {
    Measure measure;
    current = &measure;
    const fs::path save = fs::temp_directory_path() / fmt::format("fallline-motion-{}.db", item);
    fs::remove(save);
    std::ostringstream out, err;
    const int code =
        engine::RunProgram({"--headless", "--fps", item, "--content", content, "--save",
                            save.string(), "--scene", "Test Level", "--autopilot", "--seconds",
                            seconds, "--store", fmt::format("currentlevel={}", level - 1)},
                           program, out, err);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      fs::remove(fs::path(save.string() + suffix));
    if (code != 0) {
      std::fprintf(stderr, "motion_bench: the run at %s fps failed: %s", item.c_str(),
                   err.str().c_str());
      return 1;
    }
    std::printf("%s fps, %zu riding frames\n", item.c_str(), measure.riderPose.values.size());
    std::printf("  rider  simulated %s\n         drawn     %s\n",
                measure.riderPose.Summary().c_str(), measure.riderDrawn.Summary().c_str());
    std::printf("  camera simulated %s\n         drawn     %s\n",
                measure.cameraPose.Summary().c_str(), measure.cameraDrawn.Summary().c_str());
    std::printf("  placing the drawn poses: %.0f ns a frame\n",
                measure.placeCalls ? 1e9 * measure.placeSeconds / measure.placeCalls : 0.0);
  }
  return 0;
}
