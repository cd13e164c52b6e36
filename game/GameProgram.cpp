#include "game/GameProgram.h"

#include "game/GameModule.h"
#include "game/autopilot/Autopilot.h"
#include "game/sample/SampleModule.h"

namespace fallline {

engine::Program GameProgram() {
  engine::Program program;
  // The game's modules, in the order they are set up; the engine's own services and types
  // come with every program.
  program.modules = {
      &fallline::sample::RegisterSampleModule,
      &fallline::RegisterGameModule,
  };
  program.contentTypes = {&fallline::sample::RegisterSampleTypes, &fallline::RegisterGameTypes};
  program.bundledContent = FALLLINE_CONTENT_DIR;
  program.autopilot = [](engine::Engine& engine) { Autopilot::Start(engine); };
  return program;
}

}  // namespace fallline
