// A whole level rendered offscreen at 720 x 1280, every frame, with the autopilot riding
// it at a fixed 60 steps a second (the same ride at every scale): frame-time percentiles,
// draw calls, shadows and the scene's pixels per frame, and the heap allocations the main
// thread makes per frame over frames 600-1200 (operator new: the engine, the game and the
// driver's C++ parts), at a fixed render scale or the dynamic default. Run with two cores:
//   taskset -c 0,1 env LP_NUM_THREADS=2 level_render_bench --level 1 --scale 1
//   taskset -c 0,1 env LP_NUM_THREADS=2 level_render_bench --level 10      # dynamic scale

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "bench/AllocationCounter.h"
#include "engine/app/Presentation.h"
#include "engine/app/RunReport.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/Store.h"
#include "game/GameProgram.h"

namespace {

// Allocations of the main thread only: the rasteriser's threads are the driver's business.
thread_local bool mainThread = false;
bool counting = false;
uint64_t mainAllocations = 0;
void CountMainThread() {
  if (mainThread && counting) ++mainAllocations;
}
constexpr int kCountFrom = 600;
constexpr int kCountTo = 1200;

struct Settings {
  int level = 1;
  float scale = 0.0f;  // 0: dynamic
  float seconds = 40.0f;
  std::string screenshot;  // the last frame as PNG, when given
  std::string times;       // every frame's time (ms), one a line, when given
};

bool Parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--level") {
      settings.level = std::atoi(value);
    } else if (name == "--scale") {
      settings.scale = static_cast<float>(std::atof(value));
    } else if (name == "--screenshot") {
      settings.screenshot = value;
    } else if (name == "--times") {
      settings.times = value;
    } else if (name == "--seconds") {
      settings.seconds = static_cast<float>(std::atof(value));
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && settings.level >= 1 && settings.seconds > 0.0f;
}

// Processor time of the whole process (the rasteriser's threads included), in ms: on a
// shared machine it swings far less than the wall time.
double ProcessorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

double Percentile(const std::vector<double>& sorted, double p) {
  const auto index = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

// What the program owns for a run, in the order it is torn down backwards.
struct Run {
  engine::TypeRegistry types;
  std::unique_ptr<engine::Store> store;
  std::unique_ptr<engine::ContentLibrary> content;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<engine::Presentation> presentation;
};

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!Parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: level_render_bench [--level N] [--scale S (0: dynamic)] "
                 "[--seconds T] [--screenshot FILE] [--times FILE]\n");
    return 2;
  }
  const engine::Program program = fallline::GameProgram();
  Run run;
  run.engine = std::make_unique<engine::Engine>();
  engine::Engine& engine = *run.engine;
  run.store = engine::Store::OpenInMemory(engine.log());
  engine.SetStore(run.store.get());
  engine.AddSystem<engine::ReportSections>(engine);
  std::string problem;
  std::unique_ptr<engine::RenderContext> offscreen = engine::OpenOffscreenContext(&problem);
  if (!offscreen) {
    std::fprintf(stderr, "level_render_bench: no offscreen context (%s)\n", problem.c_str());
    return 1;
  }
  run.platform = std::make_unique<engine::HeadlessPlatform>(60, std::move(offscreen));
  engine.SetScreenSize(run.platform->drawableSize());
  run.presentation = std::make_unique<engine::Presentation>(engine, *run.platform);
  if (!run.presentation->canRender()) {
    std::fprintf(stderr, "level_render_bench: %s\n", run.presentation->problem().c_str());
    return 1;
  }
  engine::Presentation::RegisterTypes(run.types);
  for (const engine::ModuleSetup& setup : program.modules) setup(engine, run.types);
  run.content = engine::ContentLibrary::Load(program.bundledContent, run.types);
  engine.SetSceneSource(run.content.get());
  run.store->SetInt("currentlevel", settings.level - 1);
  engine.LoadSceneNow("Test Level");
  program.autopilot(engine);

  engine::RenderSystem& render = *engine.GetSystem<engine::RenderSystem>();
  engine::RenderScaleSettings scale;
  scale.fixed = settings.scale;
  render.SetRenderScale(scale);
  engine.SetRendering(true);

  using Clock = std::chrono::steady_clock;
  constexpr float kStep = 1.0f / 60.0f;
  constexpr int kWarmUp = 30;  // shaders, first uploads
  const int frames = static_cast<int>(settings.seconds / kStep);
  std::vector<double> times;
  times.reserve(static_cast<size_t>(frames));
  struct FrameRecord {
    double ms;
    int drawCalls;
    int triangles;
  };
  std::vector<FrameRecord> records;  // in frame order, for --times
  records.reserve(static_cast<size_t>(frames));
  double drawCalls = 0.0, triangles = 0.0, pixels = 0.0, skyPixels = 0.0, shadows = 0.0, scales = 0.0;
  double processorStart = 0.0;
  mainThread = true;
  bench::SetAllocationHook(CountMainThread);
  for (int frame = 0; frame < frames; ++frame) {
    counting = frame >= kCountFrom && frame < kCountTo;
    if (frame == kWarmUp) processorStart = ProcessorMs();
    const float frameScale = render.renderScale();
    const Clock::time_point start = Clock::now();
    engine.Tick(kStep);
    render.Finish();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (frame < kWarmUp) continue;
    times.push_back(ms);
    const engine::RenderSystem::FrameStats& stats = render.lastFrameStats();
    records.push_back({ms, stats.drawCalls, stats.triangles});
    drawCalls += stats.drawCalls;
    triangles += stats.triangles;
    pixels += static_cast<double>(stats.scenePixels);
    skyPixels += static_cast<double>(stats.skyPixels);
    shadows += stats.shadows;
    scales += frameScale;
  }
  counting = false;
  if (!settings.screenshot.empty() && !render.SaveScreenshot(settings.screenshot)) return 1;
  if (times.empty()) return 1;
  if (!settings.times.empty()) {
    FILE* out = std::fopen(settings.times.c_str(), "w");
    if (!out) return 1;
    for (const FrameRecord& r : records)
      std::fprintf(out, "%.3f %d %d\n", r.ms, r.drawCalls, r.triangles);
    std::fclose(out);
  }
  const auto n = static_cast<double>(times.size());
  const double processor = (ProcessorMs() - processorStart) / n;
  std::sort(times.begin(), times.end());
  std::printf(
      "level %d, scale %s, %zu frames: frame ms median %.2f, p90 %.2f, p99 %.2f, max %.2f;"
      " processor ms per frame %.2f; per frame %.1f draw calls, %.0f triangles, %.0f scene pixels "
      "(%.0f of them sky), "
      "%.1f shadows, mean scale %.3f; main-thread allocations per frame %d-%d: %s\n",
      settings.level, settings.scale > 0.0f ? std::to_string(settings.scale).c_str() : "dynamic",
      times.size(), Percentile(times, 0.5), Percentile(times, 0.9), Percentile(times, 0.99),
      times.back(), processor, drawCalls / n, triangles / n, pixels / n, skyPixels / n, shadows / n,
      scales / n, kCountFrom, kCountTo,
      frames >= kCountTo
          ? std::to_string(static_cast<double>(mainAllocations) / (kCountTo - kCountFrom)).c_str()
          : "(a shorter run)");
  return 0;
}
