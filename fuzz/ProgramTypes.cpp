/*
 * The store opens on the engine's log, so the engine is made first; the modules are set up last,
 * on an engine that already has its store, report sections and presentation.
 */
#include "fuzz/ProgramTypes.h"

#include "engine/app/RunReport.h"
#include "game/GameProgram.h"

namespace fallline::fuzz {

ProgramTypes::ProgramTypes() {
  const engine::Program program = GameProgram();
  engine = std::make_unique<engine::Engine>();
  store = engine::Store::OpenInMemory(engine->log());
  engine->SetStore(store.get());
  engine->AddSystem<engine::ReportSections>(*engine);
  presentation =
      std::make_unique<engine::Presentation>(*engine, engine::Presentation::Mode::None);
  engine::Presentation::RegisterTypes(types);
  for (const engine::ModuleSetup& setup : program.modules) setup(*engine, types);
}

}  // namespace fallline::fuzz
