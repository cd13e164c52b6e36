#pragma once

#include <functional>
#include <vector>

#include "engine/app/ReportValue.h"
#include "engine/core/System.h"

namespace engine {

class Engine;

// The parts of the run report that game code fills in.
enum class ReportSection {
  Game,       // "game": an object; left out of the report when nothing provides it
  Analytics,  // "analytics": an array of events; [] when nothing provides any
  Autopilot,  // "autopilot": an object, as Game; left out when the built-in player is off
};

// Where game code hooks its sections into the run report. Reach it with
// `engine.RequireSystem<engine::ReportSections>()`; the program adds it before any module
// runs. Providers are called once, when the report is written at the end of a run (the
// scene is still loaded then). A provider that captures a component must be removed when
// that component goes (OnDestroy); one that looks its objects up through the engine
// (`engine.scene().FindComponent<T>()`) can stay for the whole run.
class ReportSections : public System {
 public:
  // Game and Autopilot providers return an object (their members are merged, in the order the
  // providers were added) or null for "nothing to add". Analytics providers return an array of
  // events (concatenated in the same order) or null.
  using Provider = std::function<ReportValue()>;
  using ProviderId = int;

  ReportSections() = default;
  explicit ReportSections(Engine& /*engine*/) {}

  ProviderId Add(ReportSection section, Provider provider);
  void Remove(ProviderId id);

  // The section's value from every provider: null when none gave anything.
  ReportValue Collect(ReportSection section) const;

 private:
  struct Entry {
    ProviderId id;
    ReportSection section;
    Provider provider;
  };
  std::vector<Entry> providers_;
  ProviderId nextId_ = 1;
};

// The run report of an engine as it stands, keys in this order:
//   scene         the active scene's name
//   frames        frames ticked
//   realTime      unscaled seconds since start
//   timeScale     the time scale at the end
//   scenesLoaded  scene names in the order they were loaded
//   game          present when a provider gives it (ReportSections)
//   autopilot     present when a provider gives it: how the built-in player fared
//   store         every store key with its integer, sorted by key ({} without a store)
//   analytics     the events the providers give, in order ([] when none)
//   log           the log lines in order, each as "level: text" ("info: ...")
// Nothing in it depends on the wall clock: the same content, seed and input give the same
// report.
ReportValue BuildRunReport(Engine& engine);

}  // namespace engine
