// The fallline program: the engine's command line driver with the game's modules.

#include "game/GameProgram.h"

int main(int argc, char** argv) {
  return engine::RunProgram(argc, argv, fallline::GameProgram());
}
