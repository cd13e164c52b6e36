// level_bench: plays real levels of the pack headless with the autopilot, as the level
// checker does, and reports per level the simulated time per wall second (the whole run,
// and the ride alone from the first scene on), the physics steps, and the heap
// allocations per frame over a window of frames, split into the autopilot's and the rest
// (game and engine). With --where it prints the call stacks that allocated in the window.

#include <execinfo.h>
#include <unistd.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/app/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/System.h"
#include "game/GameProgram.h"
#include "game/autopilot/Autopilot.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What one run measured.
struct Measure {
  uint64_t windowFrames = 0;
  uint64_t allocations = 0;           // in the window, everything
  uint64_t autopilotAllocations = 0;  // in the window, inside the autopilot's poll
  uint64_t frames = 0;
  uint64_t physicsSteps = 0;
  double simulated = 0.0;  // unscaled seconds
  Clock::time_point firstScene{};
  bool sawScene = false;
};

Measure* current = nullptr;
uint64_t windowFrom = 600;
uint64_t windowTo = 1200;
bool inWindow = false;

// Call stacks of the allocations in the window, by their return addresses.
constexpr int kDepth = 12;
using Stack = std::vector<void*>;
std::map<Stack, uint64_t>* stacks = nullptr;
bool recording = false;  // guards against the map's own allocations

void RecordStack() {
  if (!inWindow || !stacks || recording) return;
  recording = true;
  void* frames[kDepth + 2];
  const int depth = backtrace(frames, kDepth + 2);
  // The first two frames are this function and the counter's hook.
  Stack stack(frames + std::min(depth, 2), frames + depth);
  ++(*stacks)[stack];
  recording = false;
}

// Counts the frames and their allocations; its timer hook runs once a frame.
class FrameMeter : public engine::System {
 public:
  explicit FrameMeter(engine::Engine& engine) : engine_(engine) {}
  void OnSceneLoaded(engine::Scene& /*scene*/) override {
    if (current->sawScene) return;
    current->sawScene = true;
    current->firstScene = Clock::now();
  }
  void AdvanceTimers(float /*scaledStep*/, float /*unscaledStep*/) override {
    const uint64_t frame = engine_.time().frameCount();
    const uint64_t now = bench::HeapAllocations();
    if (inWindow) current->allocations += now - last_;
    last_ = now;
    // The window covers the frames [from, to): from this frame's timers to the next's.
    inWindow = frame + 1 >= windowFrom && frame + 1 < windowTo;
    if (frame >= windowFrom && frame < windowTo) ++current->windowFrames;
    current->frames = frame;
    current->physicsSteps = engine_.time().physicsStepCount();
    current->simulated = engine_.time().unscaledTime();
  }

 private:
  engine::Engine& engine_;
  uint64_t last_ = 0;
};

// The autopilot's input, with the allocations it makes counted apart.
class MeteredPilot : public engine::InputSource {
 public:
  explicit MeteredPilot(fallline::Autopilot& pilot) : pilot_(pilot) {}
  void Poll(double unscaledTime, std::vector<engine::PointerEvent>& out) override {
    const uint64_t before = bench::HeapAllocations();
    pilot_.Poll(unscaledTime, out);
    if (inWindow) current->autopilotAllocations += bench::HeapAllocations() - before;
  }

 private:
  fallline::Autopilot& pilot_;
};

void RemoveStore(const fs::path& save) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    fs::remove(fs::path(save.string() + suffix), ignored);
}

void PrintStacks() {
  std::vector<std::pair<uint64_t, Stack>> sorted;
  for (const auto& [stack, count] : *stacks) sorted.emplace_back(count, stack);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [count, stack] : sorted) {
    std::printf("%llu allocations at:\n", static_cast<unsigned long long>(count));
    char** names = backtrace_symbols(stack.data(), static_cast<int>(stack.size()));
    for (size_t i = 0; i < std::min<size_t>(stack.size(), 5); ++i)
      std::printf("    %s\n", names ? names[i] : "?");
    std::free(names);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Plays levels headless with the autopilot: speed, physics steps, allocations"};
  std::string levels = "1-10";
  std::string content = FALLLINE_CONTENT_DIR;
  std::string seconds = "180";
  bool where = false;
  app.add_option("--levels", levels, "levels to play, 1-based: N or A-B")->capture_default_str();
  app.add_option("--content", content, "the content root")->capture_default_str();
  app.add_option("--seconds", seconds, "simulated seconds per level")->capture_default_str();
  app.add_option("--from", windowFrom, "first frame counted")->capture_default_str();
  app.add_option("--to", windowTo, "frame after the last one counted")->capture_default_str();
  app.add_flag("--where", where, "print the call stacks that allocated in the window");
  CLI11_PARSE(app, argc, argv);

  size_t first = 1, last = 10;
  if (std::sscanf(levels.c_str(), "%zu-%zu", &first, &last) == 1) last = first;
  if (first < 1 || last < first) {
    std::fprintf(stderr, "level_bench: --levels %s: expected N or A-B\n", levels.c_str());
    return 2;
  }
  std::map<Stack, uint64_t> found;
  if (where) stacks = &found;
  bench::SetAllocationHook(RecordStack);

  engine::Program program = fallline::GameProgram();
  program.modules.push_back(
      [](engine::Engine& engine, engine::TypeRegistry&) { engine.AddSystem<FrameMeter>(engine); });
  std::vector<std::unique_ptr<MeteredPilot>> pilots;
  program.autopilot = [&pilots](engine::Engine& engine) {
    fallline::Autopilot& pilot = engine.AddSystem<fallline::Autopilot>(engine);
    pilots.push_back(std::make_unique<MeteredPilot>(pilot));
    engine.AddInputSource(*pilots.back());
  };

  std::printf(
      "level  finished  sim s/wall s (run, ride)  frames  physics steps  "
      "allocations/frame %llu-%llu (game+engine, autopilot)\n",
      static_cast<unsigned long long>(windowFrom), static_cast<unsigned long long>(windowTo));
  double simulatedTotal = 0.0;
  double wallTotal = 0.0;
  int status = 0;
  for (size_t level = first; level <= last; ++level) {
    Measure measure;
    current = &measure;
    const fs::path save =
        fs::temp_directory_path() / fmt::format("fallline-level-bench-{}-{}.db", ::getpid(), level);
    RemoveStore(save);
    std::ostringstream out, err;
    const Clock::time_point start = Clock::now();
    const int code =
        engine::RunProgram({"--headless", "--content", content, "--save", save.string(), "--scene",
                            "Test Level", "--autopilot", "--seconds", seconds, "--store",
                            fmt::format("currentlevel={}", level - 1), "--report", "-"},
                           program, out, err);
    const Clock::time_point end = Clock::now();
    inWindow = false;
    RemoveStore(save);
    pilots.clear();
    if (code != 0) {
      std::fprintf(stderr, "level %zu: the run failed (%d): %s", level, code, err.str().c_str());
      status = 1;
      continue;
    }
    const double wall = std::chrono::duration<double>(end - start).count();
    const double ride = std::chrono::duration<double>(end - measure.firstScene).count();
    // The report's autopilot section: "autopilot": {"finished": true, ...
    const std::string report = out.str();
    const size_t pilot = report.find("\"autopilot\"");
    const size_t verdict = report.find("\"finished\"", pilot);
    const bool finished = pilot != std::string::npos && verdict != std::string::npos &&
                          report.compare(report.find(':', verdict) + 1, 5, " true") == 0;
    const double frames = static_cast<double>(std::max<uint64_t>(measure.windowFrames, 1));
    std::printf("%5zu  %-8s  %8.0f× %8.0f×  %7llu  %13llu  %10.2f %10.2f\n", level,
                finished ? "yes" : "NO", measure.simulated / wall, measure.simulated / ride,
                static_cast<unsigned long long>(measure.frames),
                static_cast<unsigned long long>(measure.physicsSteps),
                static_cast<double>(measure.allocations - measure.autopilotAllocations) / frames,
                static_cast<double>(measure.autopilotAllocations) / frames);
    std::fflush(stdout);
    simulatedTotal += measure.simulated;
    wallTotal += wall;
  }
  std::printf("all: %.1f simulated s in %.3f wall s, %.0f×\n", simulatedTotal, wallTotal,
              simulatedTotal / std::max(wallTotal, 1e-9));
  if (where) PrintStacks();
  return status;
}
