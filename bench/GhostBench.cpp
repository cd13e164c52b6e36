// The ghost's costs on a real level: the size of a best run (its recording and its rider
// path), how long taking it from a store file and reading it takes (what a level load
// adds), and the frame time of a rendered ride with the ghost and without it, alternating,
// the autopilot riding at a fixed 60 steps a second. Run with two cores:
//   taskset -c 0,1 env LP_NUM_THREADS=2 ghost_bench --level 6 --rides 5

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
#include "game/core/data/BestRun.h"
#include "game/core/entities/GhostRider.h"

namespace {

using Clock = std::chrono::steady_clock;
using Kestrel::Core::Data::BestRun;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string BestRunKey(int level) {
  return "level" + std::to_string(level - 1) + "bestrun";
}

// One ride of a level with the autopilot: the store given (or a fresh one), rendered
// offscreen when `render`; the frame times past the first 30, and the store's best run.
struct Ride {
  std::vector<double> frameMs;
  std::optional<std::string> bestRun;
};

Ride RideLevel(int level, float seconds, bool render, const std::optional<std::string>& bestRun,
               bool ghost) {
  const engine::Program program = fallline::GameProgram();
  engine::TypeRegistry types;
  auto engine = std::make_unique<engine::Engine>();
  std::unique_ptr<engine::Store> store = engine::Store::OpenInMemory(engine->log());
  engine->SetStore(store.get());
  engine->AddSystem<engine::ReportSections>(*engine);
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<engine::Presentation> presentation;
  if (render) {
    std::string problem;
    std::unique_ptr<engine::RenderContext> offscreen = engine::OpenOffscreenContext(&problem);
    if (!offscreen) {
      std::fprintf(stderr, "ghost_bench: no offscreen context (%s)\n", problem.c_str());
      std::exit(1);
    }
    platform = std::make_unique<engine::HeadlessPlatform>(60, std::move(offscreen));
    engine->SetScreenSize(platform->drawableSize());
    presentation = std::make_unique<engine::Presentation>(*engine, *platform);
  }
  engine::Presentation::RegisterTypes(types);
  for (const engine::ModuleSetup& setup : program.modules) setup(*engine, types);
  auto content = engine::ContentLibrary::Load(program.bundledContent, types);
  engine->SetSceneSource(content.get());
  store->SetInt("currentlevel", level - 1);
  if (bestRun) store->SetBlob(BestRunKey(level), *bestRun);
  store->SetInt(Kestrel::Core::Entities::GhostRider::kSettingKey, ghost ? 1 : 0);
  engine->LoadSceneNow("Test Level");
  program.autopilot(*engine);
  engine::RenderSystem* renderer = engine->GetSystem<engine::RenderSystem>();
  if (render && renderer) {
    engine::RenderScaleSettings scale;
    scale.fixed = 1.0f;
    renderer->SetRenderScale(scale);
  }
  engine->SetRendering(render);

  Ride ride;
  constexpr float kStep = 1.0f / 60.0f;
  const int frames = static_cast<int>(seconds / kStep);
  for (int frame = 0; frame < frames; ++frame) {
    const Clock::time_point start = Clock::now();
    engine->Tick(kStep);
    if (render && renderer) renderer->Finish();
    if (frame >= 30)
      ride.frameMs.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  ride.bestRun = store->GetBlob(BestRunKey(level));
  engine.reset();
  return ride;
}

}  // namespace

int main(int argc, char** argv) {
  int level = 6;
  int rides = 5;
  float seconds = 30.0f;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--level") level = std::atoi(argv[i + 1]);
    else if (name == "--rides") rides = std::atoi(argv[i + 1]);
    else if (name == "--seconds") seconds = static_cast<float>(std::atof(argv[i + 1]));
    else {
      std::fprintf(stderr, "usage: ghost_bench [--level N] [--rides R] [--seconds S]\n");
      return 2;
    }
  }

  // The best run: one whole ride, headless.
  const Ride first = RideLevel(level, 180.0f, false, std::nullopt, true);
  if (!first.bestRun) {
    std::fprintf(stderr, "ghost_bench: the autopilot did not finish level %d\n", level);
    return 1;
  }
  const std::optional<BestRun> run = BestRun::Decode(*first.bestRun);
  const size_t pathBytes = first.bestRun->size() - run->recording.size();
  std::printf("level %d: race %.2f s, best run %zu bytes: recording %zu bytes, path %zu bytes "
              "(%zu samples, %.1f bytes each)\n",
              level, run->raceTime / 100.0, first.bestRun->size(), run->recording.size(),
              pathBytes, run->path.size(),
              static_cast<double>(pathBytes) / static_cast<double>(run->path.size()));

  // Loading it as a level load does: from a store file, then read.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fallline-ghost-bench-" +
                                                std::to_string(::getpid()) + ".db");
  {
    engine::Log log;
    auto store = engine::Store::Open(file, log);
    store->SetBlob(BestRunKey(level), *first.bestRun);
    store->Flush();
  }
  std::vector<double> loads;
  for (int i = 0; i < 200; ++i) {
    engine::Log log;
    auto store = engine::Store::Open(file, log);
    const Clock::time_point start = Clock::now();
    const std::optional<BestRun> loaded = BestRun::Decode(*store->GetBlob(BestRunKey(level)));
    loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!loaded) return 1;
  }
  std::filesystem::remove(file);
  std::printf("ghost load (blob read and decoded): median %.3f ms, max %.3f ms\n", Median(loads),
              *std::max_element(loads.begin(), loads.end()));

  // Headless rides (the ghost's own work, no drawing), then rendered ones, with and without
  // the ghost, alternating which goes first.
  for (int i = 0; i < 2; ++i) {
    const double on = Median(RideLevel(level, seconds, false, first.bestRun, true).frameMs);
    const double off = Median(RideLevel(level, seconds, false, first.bestRun, false).frameMs);
    std::printf("headless ride %d: median frame %.4f ms with the ghost, %.4f ms without\n", i + 1,
                on, off);
  }
  std::vector<double> with, without;
  for (int i = 0; i < rides; ++i) {
    if (i % 2 == 1)
      without.push_back(Median(RideLevel(level, seconds, true, first.bestRun, false).frameMs));
    with.push_back(Median(RideLevel(level, seconds, true, first.bestRun, true).frameMs));
    if (i % 2 == 0)
      without.push_back(Median(RideLevel(level, seconds, true, first.bestRun, false).frameMs));
    std::printf("ride %d: median frame %.3f ms with the ghost, %.3f ms without\n", i + 1,
                with.back(), without.back());
  }
  std::printf("frame ms, median of %d rides: %.3f with the ghost, %.3f without: %+.3f ms\n", rides,
              Median(with), Median(without), Median(with) - Median(without));
  return 0;
}
