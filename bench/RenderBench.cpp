// Frame time of a scene of about 20,000 triangles with 200 screen quads, drawn offscreen at
// 720 x 1280, and the heap allocations of a steady frame (counted by the global operator new
// of this program). Run with two cores:
//   taskset -c 0,1 env LP_NUM_THREADS=2 render_bench

#include <benchmark/benchmark.h>
#include "bench/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSystem.h"

namespace {

// Draws one fixed scene offscreen again and again and reports its frame time, processor time, heap
// allocations and draw statistics. Open has to succeed before Step runs: it creates the window,
// attaches the renderer and calls Build, which sets the trail pointer and sizes the buffers that
// Step overwrites. Step advances the animation, hands over the trail and the screen quads, then
// ticks the engine. The materials, terrain, quad list and atlas belong to this struct and are
// passed on as raw pointers, so they must outlive the frames that draw them. BM_Frame warms the
// scene up before it measures.
struct BenchScene {
  engine::Engine engine;
  std::unique_ptr<engine::SdlWindow> window;
  engine::RenderSystem* render = nullptr;
  std::vector<std::unique_ptr<engine::Material>> materials;
  std::unique_ptr<engine::Mesh> terrain;
  engine::DynamicMesh* trail = nullptr;
  engine::DrawList hud;
  engine::Image atlas;
  std::vector<glm::vec3> trailVertices;
  std::vector<int32_t> trailTriangles;
  std::vector<glm::vec3> trailNormals;
  std::vector<glm::vec2> trailUvs;
  int frame = 0;

  // Materials are held by unique_ptr so that the returned pointers stay valid when the vector
  // grows.
  const engine::Material* Colour(glm::vec4 color) {
    materials.push_back(std::make_unique<engine::Material>());
    materials.back()->color = color;
    return materials.back().get();
  }

  engine::MeshRenderer& Shape(engine::PrimitiveType type, const engine::Material* material,
                              glm::vec3 at, glm::vec3 scale, bool shadow = false) {
    auto& object = engine.scene().CreateObject("Shape");
    object.transform().SetLocalPosition(at);
    object.transform().SetLocalScale(scale);
    auto& r = object.AddComponent<engine::MeshRenderer>();
    r.primitive = type;
    r.material = const_cast<engine::Material*>(material);
    r.castShadow = shadow;
    engine.scene().Attach(object);
    return r;
  }

  // Returns false if the window cannot be opened or the renderer cannot attach to it; in both
  // cases Build has not run and trail is still null, so Step must not be called.
  bool Open(int samples) {
    engine::WindowOptions options;
    options.offscreen = true;
    std::string error;
    window = engine::SdlWindow::Open(options, &error);
    if (!window) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      return false;
    }
    engine.SetScreenSize(window->drawableSize());
    render = &engine.RequireSystem<engine::RenderSystem>();
    if (!render->AttachContext(*window)) return false;
    render->SetMultisampling(samples);
    Build();
    return true;
  }

  // Meant to run once: a second call would add all the objects again and append to trailTriangles.
  void Build() {
    engine::Scene& scene = engine.scene();
    auto& cameraObject = scene.CreateObject("Camera");
    cameraObject.transform().SetLocalPosition({0, 5, -10});
    cameraObject.transform().SetLocalEulerAngles({18, 0, 0});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.fog = true;
    scene.Attach(cameraObject);
    auto& sun = scene.CreateObject("Sun");
    sun.transform().SetLocalEulerAngles({50, 30, 0});
    sun.AddComponent<engine::DirectionalLight>();
    scene.Attach(sun);

    // Rolling snow: a 50 x 50 grid of 5,000 triangles.
    terrain = std::make_unique<engine::Mesh>();
    // 50 cells need 51 vertices a side, 2,601 in all; two triangles a cell make the 5,000.
    constexpr int kCells = 50;
    for (int z = 0; z <= kCells; ++z) {
      for (int x = 0; x <= kCells; ++x) {
        const float fx = static_cast<float>(x) - kCells / 2.0f;
        const float fz = static_cast<float>(z);
        terrain->positions.push_back(
            {fx * 2.0f, 0.6f * std::sin(fx * 0.4f) * std::cos(fz * 0.3f), fz * 2.0f});
        terrain->uvs.push_back({fx / kCells, fz / kCells});
      }
    }
    for (int z = 0; z < kCells; ++z) {
      for (int x = 0; x < kCells; ++x) {
        const int i = z * (kCells + 1) + x;
        // Rows are 51 vertices apart, so cell 0 becomes the triangles 0, 51, 1 and 1, 51, 52,
        // which share the edge from 1 to 51.
        terrain->triangles.insert(terrain->triangles.end(), {i, i + kCells + 1, i + 1, i + 1,
                                                             i + kCells + 1, i + kCells + 2});
      }
    }
    auto& ground = scene.CreateObject("Ground");
    // The mesh spans z from 0 to 100, so this shift makes the ground start level with the camera
    // at z = -10.
    ground.transform().SetLocalPosition({0, 0, -10});
    auto& groundRenderer = ground.AddComponent<engine::MeshRenderer>();
    groundRenderer.mesh = terrain.get();
    groundRenderer.material = const_cast<engine::Material*>(Colour({0.95f, 0.96f, 1, 1}));
    scene.Attach(ground);

    // Twelve balls of 960 triangles, twenty trees, a few crates.
    const auto* pine = Colour({0.13f, 0.38f, 0.26f, 1});
    const auto* red = Colour({0.86f, 0.16f, 0.13f, 1});
    const auto* blue = Colour({0.1f, 0.45f, 0.85f, 1});
    for (int i = 0; i < 12; ++i) {
      Shape(engine::PrimitiveType::Sphere, blue, {-6.0f + 1.1f * i, 1.0f, 4.0f + 2.0f * (i % 3)},
            glm::vec3(1.0f), i < 4);
    }
    for (int i = 0; i < 20; ++i) {
      // One cone and one box go on the same side in each pass, even i to negative x and odd i to
      // positive x; only the cones cast shadows.
      const float side = i % 2 ? 1.0f : -1.0f;
      Shape(engine::PrimitiveType::Cone, pine, {side * (6.0f + i % 3), 2.0f, 6.0f + 4.0f * i},
            {2.0f, 3.0f, 2.0f}, true);
      Shape(engine::PrimitiveType::Box, red, {side * 3.0f, 0.5f, 10.0f + 5.0f * i},
            glm::vec3(1.0f));
    }
    Shape(engine::PrimitiveType::Capsule, blue, {0, 1.2f, 0}, {0.7f, 0.6f, 0.7f}, true);

    // The trail: 100 quads rewritten every frame.
    auto& trailObject = scene.CreateObject("Trail");
    trail = &trailObject.AddComponent<engine::DynamicMesh>();
    trail->material = const_cast<engine::Material*>(Colour({0.8f, 0.85f, 0.95f, 1}));
    scene.Attach(trailObject);
    // 100 quads in a strip have 101 cross rows of two vertices, hence 202; the last quad's highest
    // index is 2 * 99 + 3 = 201. The indices and normals are filled here once, while Step rewrites
    // positions and UVs.
    trailVertices.resize(202);
    trailNormals.assign(202, glm::vec3(0, 1, 0));
    trailUvs.resize(202);
    for (int i = 0; i < 100; ++i) {
      const int b = 2 * i;
      trailTriangles.insert(trailTriangles.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    }

    auto& spray = scene.CreateObject("Spray");
    spray.transform().SetLocalPosition({0.4f, 0.2f, 0.0f});
    spray.transform().SetLocalEulerAngles({-45, 120, 0});
    auto& emitter = spray.AddComponent<engine::ParticleEmitter>();
    emitter.emissionRate = 200.0f;
    emitter.lifetime = 1.0f;
    emitter.startSpeed = 3.0f;
    scene.Attach(spray);

    auto& gate = scene.CreateObject("Gate");
    auto& line = gate.AddComponent<engine::LineRenderer>();
    line.points = {{-3, 2, 12}, {0, 2.3f, 12}, {3, 2, 12}};
    scene.Attach(gate);

    // 200 screen quads, half of them sampling an atlas as text would.
    atlas.width = atlas.height = 256;
    atlas.pixels.assign(256 * 256 * 4, 255);
    // The list is registered once by address; Step refills the same object.
    render->AddScreenList(&hud);
  }

  void Step() {
    ++frame;
    // The trail slides along, as the game's generator rewrites it each frame.
    for (int i = 0; i <= 100; ++i) {
      // The offset grows by 0.02 a frame and restarts after 50 frames, a slide of 1.0, which is
      // exactly two rows of 0.5.
      const float z = 0.5f * i - 0.02f * static_cast<float>(frame % 50);
      const float x = std::sin(0.1f * static_cast<float>(i + frame));
      trailVertices[2 * i] = {x - 0.3f, 0.62f, -z};
      trailVertices[2 * i + 1] = {x + 0.3f, 0.62f, -z};
      trailUvs[2 * i] = {0, 0};
      trailUvs[2 * i + 1] = {1, 0};
    }
    trail->SetData(trailVertices, trailTriangles, trailNormals, trailUvs);

    // Without this the list would grow by 200 quads a frame.
    hud.Clear();
    for (int i = 0; i < 200; ++i) {
      // 20 columns by 10 rows: the last quad ends at x = 696 and y = 1256, inside 720 x 1280.
      const float x = 20.0f + 34.0f * static_cast<float>(i % 20);
      const float y = 1000.0f + 26.0f * static_cast<float>(i / 20);
      engine::Quad q;
      const glm::vec4 c = i % 2 ? glm::vec4(1) : glm::vec4(0.1f, 0.2f, 0.4f, 0.6f);
      q.corners[0] = {{x, y, 0}, {0, 1}, c};
      q.corners[1] = {{x + 30, y, 0}, {1, 1}, c};
      q.corners[2] = {{x + 30, y + 22, 0}, {1, 0}, c};
      q.corners[3] = {{x, y + 22, 0}, {0, 0}, c};
      // Textured and plain quads alternate, so neighbours in the list never share an image
      // setting.
      q.image = i % 2 ? &atlas : nullptr;
      hud.Add(q);
    }
    // A fixed step keeps the animation independent of how fast the machine draws.
    engine.Tick(1.0f / 60.0f);
    // Being inside Step, this call counts towards the measured frame time.
    render->Finish();
  }
};

void BM_Frame(benchmark::State& state) {
  BenchScene scene;
  if (!scene.Open(static_cast<int>(state.range(0)))) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  // 60 steps of 1/60 s are one simulated second, as long as the spray's particle lifetime.
  for (int i = 0; i < 60; ++i) scene.Step();  // warm up: buffers and shader variants settle

  std::vector<double> times;
  // Room for 65,536 samples is reserved up front, and the capacity check in the loop stops
  // recording when it is full, so the vector never reallocates during measurement. Later frames
  // still count in the other figures.
  times.reserve(1 << 16);
  uint64_t allocated = 0;
  uint64_t frames = 0;
  // Processor time of all threads (the rasteriser's too): the work a frame takes, which a
  // busy machine's wall clock overstates.
  timespec cpuStart{}, cpuEnd{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
  for (auto _ : state) {
    // The allocation counter is read outside the two clock readings, so reading it adds nothing to
    // the frame time.
    const uint64_t before = bench::HeapAllocations();
    const auto start = std::chrono::steady_clock::now();
    scene.Step();
    const auto end = std::chrono::steady_clock::now();
    allocated += bench::HeapAllocations() - before;
    ++frames;
    const double seconds = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(seconds);
    if (times.size() < times.capacity()) times.push_back(seconds);
  }
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
  // The nanosecond difference may be negative and the sum still holds: from 1.9 s to 3.1 s gives
  // 2000 - 800 = 1200 ms.
  const double cpuMs = (static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) * 1e3 +
                        static_cast<double>(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e6);
  std::sort(times.begin(), times.end());
  // These statistics describe the last frame only, not an average.
  const auto& stats = scene.render->lastFrameStats();
  // With an even number of samples this takes the upper middle one, for example the third of four.
  state.counters["median_ms"] = times.empty() ? 0.0 : 1000.0 * times[times.size() / 2];
  state.counters["cpu_ms_per_frame"] = frames ? cpuMs / static_cast<double>(frames) : 0.0;
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocated) / frames : 0.0;
  state.counters["triangles"] = stats.triangles;
  state.counters["quads"] = stats.quads;
  state.counters["draw_calls"] = stats.drawCalls;
}
// Runs once with 1 sample and once with 4, each on a fresh scene. Manual time makes the benchmark
// use the seconds passed to SetIterationTime.
BENCHMARK(BM_Frame)
    ->ArgName("msaa")
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
