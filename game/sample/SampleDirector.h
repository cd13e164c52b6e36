#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/sample/Spinner.h"

namespace fallline::sample {

// Runs the sample scene: counts the runs in the store, waits in a timed sequence, then
// makes a delayed call that shows the banner and turns the spinner around.
// Content fields:
//   spinner        the Spinner it reports on and reverses (by its object's path)
//   banner         an object, inactive in the content, shown by Announce
//   waitSeconds    real seconds the sequence waits before its log line (default 1)
//   announceDelay  scaled seconds from the start until Announce (default 2)
//   runsKey        store key counting the runs of this scene (default "sampleruns")
// Operations: Announce.
class SampleDirector : public engine::Component {
  FALLLINE_COMPONENT(SampleDirector)

 public:
  static void Describe(engine::TypeBuilder<SampleDirector>& t) {
    t.Field("spinner", &SampleDirector::spinner)
        .Field("banner", &SampleDirector::banner)
        .Field("waitSeconds", &SampleDirector::waitSeconds)
        .Field("announceDelay", &SampleDirector::announceDelay)
        .Field("runsKey", &SampleDirector::runsKey)
        .Operation("Announce", &SampleDirector::Announce);
  }

  engine::Ref<Spinner> spinner;
  engine::Ref<engine::SceneObject> banner;
  float waitSeconds = 1.0f;    // real seconds
  float announceDelay = 2.0f;  // scaled seconds
  std::string runsKey = "sampleruns";

  void Announce();

  bool announced() const { return announced_; }
  int32_t runs() const { return runs_; }
  // Drawn from the engine's generator at the start: the same for the same seed.
  int32_t luckyNumber() const { return luckyNumber_; }

  std::string CheckContent() const override;
  void OnStart() override;

 private:
  engine::Routine WaitThenLog();

  bool announced_ = false;
  int32_t runs_ = 0;
  int32_t luckyNumber_ = 0;
};

}  // namespace fallline::sample
