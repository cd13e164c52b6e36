/*
 * Takes down the state a recording begins from and tells whether such a recording fits the running
 * program. Both functions take the content's identity from the engine's RunIdentity system and
 * cope without one.
 */
#include "engine/app/RunRecording.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"

namespace engine {

std::string_view ProgramVersion() {
  return FALLLINE_VERSION;
}

RunStart CaptureRunStart(Engine& engine, std::string_view scene) {
  RunStart start;
  // The whole base is copied first because the assignments below overwrite its version, scene,
  // clocks and store; copying it later would wipe them.
  if (const RunIdentity* identity = engine.GetSystem<RunIdentity>()) start = identity->base;
  start.version = ProgramVersion();
  start.scene = scene;
  const Time& time = engine.time();
  start.unscaledTime = time.unscaledTime();
  start.scaledTime = time.time();
  start.accumulator = time.accumulator();
  start.timeScale = time.timeScale();
  if (const Store* store = engine.store()) start.store = store->All();
  return start;
}

std::string ReplayMismatch(const RunStart& start, const Engine& engine) {
  if (start.version != ProgramVersion())
    return fmt::format("recorded by version {}, this is {}", start.version, ProgramVersion());
  // Without a RunIdentity only the version is compared. A different seed or frame rate is not
  // reported as a mismatch.
  const RunIdentity* identity = engine.GetSystem<RunIdentity>();
  if (identity && start.content != identity->base.content)
    return fmt::format("recorded on other content (identity {}, this content is {})",
                       start.content, identity->base.content);
  return {};
}

}  // namespace engine
