// The fallline program: the engine's command line driver with the game's modules.

#include "engine/app/App.h"
#include "game/GameModule.h"
#include "game/sample/SampleModule.h"

int main(int argc, char** argv) {
  engine::Program program;
  // The game's modules, in the order they are set up; the engine's own services and types
  // come with every program.
  program.modules = {
      &fallline::sample::RegisterSampleModule,
      &fallline::RegisterGameModule,
  };
  program.bundledContent = FALLLINE_CONTENT_DIR;
  return engine::RunProgram(argc, argv, program);
}
