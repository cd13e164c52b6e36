#pragma once

#include "engine/app/App.h"

namespace fallline {

// The fallline program as main runs it: the game's modules and the bundled content.
engine::Program GameProgram();

}  // namespace fallline
