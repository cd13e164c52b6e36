/*
 * Starts two independent timers in OnStart, one in real and one in scaled seconds, so changing the
 * time scale shifts Announce against the log line of WaitThenLog.
 */
#include "game/sample/SampleDirector.h"

#include <cstdint>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Store.h"

namespace fallline::sample {

std::string SampleDirector::CheckContent() const {
  if (waitSeconds < 0.0f || announceDelay < 0.0f)
    return "SampleDirector: waitSeconds and announceDelay must not be negative";
  if (runsKey.empty()) return "SampleDirector: runsKey must name a store key";
  return {};
}

void SampleDirector::OnStart() {
  // Without a store runs_ stays 0.
  if (engine::Store* store = engine().store()) {
    const int32_t before = store->GetInt(runsKey, 0);
    // Stays at the largest int32_t once reached, as adding one more would overflow.
    runs_ = before < std::numeric_limits<int32_t>::max() ? before + 1 : before;
    store->SetInt(runsKey, runs_);
  }
  luckyNumber_ = engine().random().Range(1, 101);
  engine().log().Info("SampleDirector: run {}, lucky number {}", runs_, luckyNumber_);
  StartRoutine(WaitThenLog());
  CallLater("Announce", announceDelay);
}

engine::Routine SampleDirector::WaitThenLog() {
  co_await engine::WaitRealSeconds(waitSeconds);
  engine().log().Info(
      "SampleDirector: {:.2f} real seconds in, the spinner has turned {:.1f} degrees",
      engine().time().unscaledTime(), spinner ? spinner->turned() : 0.0f);
}

// Reverse flips the sign each time, so a second call sends the spinner back in its earlier
// direction.
void SampleDirector::Announce() {
  announced_ = true;
  if (banner) banner->SetActive(true);
  if (spinner) spinner->Reverse();
  engine().log().Info("SampleDirector: announced at {:.2f} s", engine().time().time());
}

}  // namespace fallline::sample
