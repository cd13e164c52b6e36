/*
 * Builds the end-of-run report as an ordered ReportValue from the engine's state and from
 * providers that game code has registered. Providers sit in one list in the order they were added;
 * Collect calls those of one section and merges what they return, and BuildRunReport places the
 * merged sections between the engine's own keys. The order of the Set calls there is the order of
 * the keys in the report.
 */
#include "engine/app/RunReport.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"

namespace engine {

ReportSections::ProviderId ReportSections::Add(ReportSection section, Provider provider) {
  // Ids count up and are not handed out again after a Remove, so removing an id twice does nothing
  // the second time.
  const ProviderId id = nextId_++;
  providers_.push_back({id, section, std::move(provider)});
  return id;
}

void ReportSections::Remove(ProviderId id) {
  std::erase_if(providers_, [id](const Entry& entry) { return entry.id == id; });
}

ReportValue ReportSections::Collect(ReportSection section) const {
  ReportValue collected;
  // The loop walks providers_ itself, so a provider must not call Add or Remove while it is being
  // collected.
  for (const Entry& entry : providers_) {
    if (entry.section != section) continue;
    ReportValue part = entry.provider();
    if (part.isNull()) continue;
    if (section != ReportSection::Analytics) {
      const auto* members = std::get_if<ReportValue::Object>(&part.data());
      if (!members) throw std::logic_error("a report provider must return an object or null");
      // Done even for an object without members, so a provider that returns {} makes its section
      // present, while null leaves it out.
      if (collected.isNull()) collected = ReportValue::MakeObject();
      // Set lets the later provider win but keeps the key's first place: {score: 1, lives: 3}
      // followed by {score: 5} gives {score: 5, lives: 3}.
      for (const auto& [key, value] : *members) collected.Set(key, value);
    } else {
      const auto* events = std::get_if<ReportValue::Array>(&part.data());
      if (!events)
        throw std::logic_error("an analytics report provider must return an array or null");
      if (collected.isNull()) collected = ReportValue::MakeArray();
      for (const ReportValue& event : *events) collected.Append(event);
    }
  }
  return collected;
}

ReportValue BuildRunReport(Engine& engine) {
  const ReportSections* sections = engine.GetSystem<ReportSections>();

  ReportValue report = ReportValue::MakeObject();
  report.Set("scene", engine.scene().name());
  report.Set("frames", engine.time().frameCount());
  report.Set("realTime", engine.time().unscaledTime());
  report.Set("timeScale", engine.time().timeScale());
  ReportValue scenes = ReportValue::MakeArray();
  for (const std::string& name : engine.scenesLoaded()) scenes.Append(name);
  report.Set("scenesLoaded", std::move(scenes));

  if (sections) {
    ReportValue game = sections->Collect(ReportSection::Game);
    if (!game.isNull()) report.Set("game", std::move(game));
    ReportValue autopilot = sections->Collect(ReportSection::Autopilot);
    if (!autopilot.isNull()) report.Set("autopilot", std::move(autopilot));
  }

  ReportValue::Object store;
  if (engine.store()) {
    // Appending directly skips the search for an existing key that Set makes, so this relies on
    // All() giving each key once.
    for (auto& [key, value] : engine.store()->All()) store.emplace_back(std::move(key), value);
  }
  report.Set("store", std::move(store));

  ReportValue analytics = sections ? sections->Collect(ReportSection::Analytics) : ReportValue();
  report.Set("analytics", analytics.isNull() ? ReportValue::MakeArray() : std::move(analytics));

  ReportValue::Array log;
  log.reserve(engine.log().Lines().size());
  for (const LogLine& line : engine.log().Lines()) {
    log.emplace_back(std::string(ToString(line.level)) + ": " + line.text);
  }
  report.Set("log", std::move(log));
  return report;
}

}  // namespace engine
