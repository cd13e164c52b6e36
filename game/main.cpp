// The fallline program: the engine's command line driver with the game's modules.

#include "engine/app/App.h"
#include "game/sample/SampleModule.h"

int main(int argc, char** argv) {
  engine::Program program;
  // Every module's systems and content types, in the order they are set up. Engine
  // services (physics, rendering, UI, tweens, audio, animation) and the game's own
  // modules join this list.
  program.modules = {
      &fallline::sample::RegisterSampleModule,
  };
  program.bundledContent = FALLLINE_CONTENT_DIR;
  return engine::RunProgram(argc, argv, program);
}
