/*
 * Registers the sample's component types and a callback that builds its report section from the
 * live scene.
 */
#include "game/sample/SampleModule.h"

#include "engine/app/RunReport.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "game/sample/SampleDirector.h"
#include "game/sample/Spinner.h"

namespace fallline::sample {

void RegisterSampleTypes(engine::TypeRegistry& types) {
  types.Add<Spinner>().Add<SampleDirector>();
}

void RegisterSampleModule(engine::Engine& engine, engine::TypeRegistry& types) {
  RegisterSampleTypes(types);

  // The callback holds the engine by reference, so the engine must outlive it.
  engine.RequireSystem<engine::ReportSections>().Add(
      engine::ReportSection::Game, [&engine]() -> engine::ReportValue {
        // Looked up on each call rather than kept, so no pointer to a director of an earlier scene
        // lingers. Without a director the section is empty.
        const SampleDirector* director = engine.scene().FindComponent<SampleDirector>();
        if (!director) return {};
        engine::ReportValue sample;
        sample.Set("runs", director->runs())
            .Set("luckyNumber", director->luckyNumber())
            .Set("announced", director->announced());
        // The spinner entries are left out when the reference is unset.
        if (const Spinner* spinner = director->spinner.get()) {
          sample.Set("spinnerTurned", spinner->turned())
              .Set("spinnerRotation", spinner->transform().localEulerAngles());
        }
        return engine::ReportValue().Set("sample", std::move(sample));
      });
}

}  // namespace fallline::sample
