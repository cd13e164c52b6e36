// The engine tick's own cost: 1,000 components with per-frame and after-frame handlers that
// do next to nothing, so the figures are the engine's dispatch. Reports the time per handler
// call and the heap allocations per steady-state frame.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace {

constexpr float kFrameStep = 1.0f / 60.0f;  // seconds

class FrameProbe : public engine::Component {
  FALLLINE_COMPONENT(FrameProbe)

 public:
  void OnFrame() override { ++frames_; }
  void OnAfterFrame() override { afterFrames_ += frames_; }

 private:
  uint64_t frames_ = 0;
  uint64_t afterFrames_ = 0;
};

// The same objects with a component that has no per-frame handlers: what a frame costs
// before any handler runs.
class IdleProbe : public engine::Component {
  FALLLINE_COMPONENT(IdleProbe)
};

template <typename Probe>
void RunTicks(benchmark::State& state, int handlersPerComponent) {
  const int64_t count = state.range(0);
  engine::Engine engine;
  engine.SetRendering(false);
  engine::Scene& scene = engine.scene();
  for (int64_t i = 0; i < count; ++i) {
    engine::SceneObject& object = scene.CreateObject("probe" + std::to_string(i));
    object.AddComponent<Probe>();
    scene.Attach(object);
  }
  // The first frames run the start handlers and grow the engine's buffers.
  for (int i = 0; i < 10; ++i) engine.Tick(kFrameStep);

  const uint64_t allocationsBefore = bench::HeapAllocations();
  if (allocationsBefore == 0) {
    state.SkipWithError("the replaced operator new counted nothing while the scene was built");
    return;
  }
  for (auto _ : state) engine.Tick(kFrameStep);
  const uint64_t allocations = bench::HeapAllocations() - allocationsBefore;

  const auto frames = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
  if (handlersPerComponent > 0) {
    state.counters["per_handler"] =
        benchmark::Counter(frames * static_cast<double>(count * handlersPerComponent),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}

void BM_TickFrameHandlers(benchmark::State& state) {
  RunTicks<FrameProbe>(state, 2);
}
void BM_TickNoHandlers(benchmark::State& state) {
  RunTicks<IdleProbe>(state, 0);
}

BENCHMARK(BM_TickFrameHandlers)->Arg(1000);
BENCHMARK(BM_TickNoHandlers)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
