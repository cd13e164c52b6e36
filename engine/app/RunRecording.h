#pragma once

#include <string>
#include <string_view>

#include "engine/core/System.h"
#include "engine/platform/FrameRecording.h"

namespace engine {

class Engine;

// The program's version, written into every recording: a recording made by another
// version is refused rather than played differently.
std::string_view ProgramVersion();

// What the program knows of its run that every recording carries: the version, the
// content's identity, the seed and the headless frame rate. RunProgram adds it before the
// modules are set up and fills it in once the content has loaded.
class RunIdentity : public System {
 public:
  explicit RunIdentity(Engine& /*engine*/) {}
  RunStart base;  // scene, clocks and store left empty
};

// How a recording that begins now starts: the run's identity, `scene`, the engine's clocks
// and every stored integer. Without a RunIdentity the version is still filled in.
RunStart CaptureRunStart(Engine& engine, std::string_view scene);

// Why a recording that began as `start` would not play the same in this run, as the end of
// one line ("recorded by version 0.1.0, this is 0.2.0"); empty when it would.
std::string ReplayMismatch(const RunStart& start, const Engine& engine);

}  // namespace engine
