#include "engine/app/App.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "engine/app/Options.h"
#include "engine/app/Presentation.h"
#include "engine/app/RunReport.h"
#include "engine/app/ScriptedInput.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderSystem.h"
#include "engine/store/Store.h"

#include <chrono>
#include <cstdint>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include "engine/platform/web/BrowserFrames.h"
#endif

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr int kExitRunFailed = 1;
constexpr int kExitBadInput = 2;

// $XDG_DATA_HOME/fallline/progress.db, else ~/.local/share/fallline/progress.db; empty when
// neither variable helps.
fs::path DefaultSaveFile() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute())
    return fs::path(data) / "fallline" / "progress.db";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "fallline" / "progress.db";
  return {};
}

// The content shipped with the program: a content/ folder beside the executable or one
// level up (an installed or copied build), else the program's own default.
fs::path BundledContent(const Program& program) {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    for (const fs::path& dir : {executable.parent_path() / "content",
                                executable.parent_path().parent_path() / "content"}) {
      if (fs::is_regular_file(dir / "scenes.json", error)) return dir;
    }
  }
  return program.bundledContent;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// Everything one run owns. Declared so that the engine goes first: its components may
// still use the content's assets, the store and the registry while they are destroyed.
struct Run {
  TypeRegistry types;
  std::unique_ptr<Store> store;
  std::unique_ptr<ContentLibrary> content;
  std::optional<ScriptedInput> script;
  std::unique_ptr<Engine> engine;
  // After the engine: the window and its context go before the engine's components.
  std::unique_ptr<Presentation> presentation;
};

// Real time in a window: each frame takes the time the last one took, until the player
// closes the window or the run's --seconds / --frames are up.
void RunWindowed(Engine& engine, Presentation& presentation, const ProgramOptions& options) {
  using Clock = std::chrono::steady_clock;
  engine.SetRendering(true);
  const uint64_t stopFrame = options.frames.value_or(UINT64_MAX);
  Clock::time_point last = Clock::now();
  float step = 1.0f / 60.0f;
  bool focusLost = false;
  for (uint64_t frame = 0; frame < stopFrame && !presentation.quitRequested(); ++frame) {
    // A focus loss the last frame's poll noticed reaches the game as one frame without
    // focus (it pauses a race).
    engine.SetFocus(!focusLost);
    engine.Tick(step);
    focusLost = presentation.TakeFocusLost();
    // The player may not come back: what was written so far goes to the disk now.
    if (focusLost && engine.store()) engine.store()->Flush();
    const Clock::time_point now = Clock::now();
    step = std::chrono::duration<float>(now - last).count();
    last = now;
    if (options.seconds && engine.time().unscaledTime() >= *options.seconds) break;
  }
}

#if defined(__EMSCRIPTEN__)
// The page's view of the run, for its own checks and the browser tests.
struct BrowserRun {
  Engine* engine = nullptr;
  std::function<void(Engine&)> autopilot;
  std::string report;
};
BrowserRun& TheBrowserRun() {
  static BrowserRun run;
  return run;
}

// The browser drives the frames from now on; the run lives as long as the page, and main
// returns. --frames and --seconds still end the frames.
void RunInBrowser(std::unique_ptr<Run> run, const ProgramOptions& options, const Program& program) {
  Engine& engine = *run->engine;
  engine.SetRendering(true);
  KeepStoreInBrowser(run->store.get());
  TheBrowserRun().engine = &engine;
  TheBrowserRun().autopilot = program.autopilot;
  const uint64_t stopFrame = options.frames.value_or(UINT64_MAX);
  const std::optional<double> stopSeconds = options.seconds;
  RunBrowserFrames([run = std::shared_ptr<Run>(std::move(run)), stopFrame, stopSeconds,
                    frame = uint64_t{0}](float step) mutable {
    run->engine->Tick(step);
    ++frame;
    const bool timeUp = stopSeconds && run->engine->time().unscaledTime() >= *stopSeconds;
    return frame < stopFrame && !timeUp;
  });
}
#endif

// Returns the exit status; UsageError, ScriptError and ContentError come out as exceptions.
int RunEngine(const ProgramOptions& options, const Program& program, std::ostream& out,
              std::ostream& err) {
  if (options.autopilot && !program.autopilot)
    throw UsageError("--autopilot: this program has no built-in player");

  auto owned = std::make_unique<Run>();
  Run& run = *owned;
  if (!options.input.empty()) run.script = ScriptedInput::Load(options.input);

  run.engine = std::make_unique<Engine>(options.seed.value_or(Random::kDefaultSeed));
  Engine& engine = *run.engine;
  engine.SetRendering(false);
  // The whole log goes into the report; standard error shows its warnings and errors as they
  // happen, and with --verbose the information lines too.
  engine.log().SetEcho(&err, options.verbose ? LogLevel::Info : LogLevel::Warning);

  const fs::path saveFile = options.save.empty() ? DefaultSaveFile() : options.save;
  try {
    if (saveFile.empty()) throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    run.store = Store::Open(saveFile, engine.log());
  } catch (const std::runtime_error& error) {
    // A player's game plays on without its file, whether the file was named or not.
    engine.log().Warning("No store file ({}): progress is kept in memory for this run",
                         error.what());
    run.store = Store::OpenInMemory(engine.log());
  }
  engine.SetStore(run.store.get());

  engine.AddSystem<ReportSections>(engine);
  const bool screenshot = !options.screenshot.empty();
  Presentation::Mode mode = Presentation::Mode::None;
  if (!options.headless) {
    mode = Presentation::Mode::Window;
  } else if (screenshot) {
    mode = Presentation::Mode::Offscreen;
  }
  run.presentation = std::make_unique<Presentation>(engine, mode);
#if defined(__EMSCRIPTEN__)
  if (mode == Presentation::Mode::Window && !run.presentation->hasWindow())
    throw std::runtime_error(run.presentation->problem());
#endif
  if (mode == Presentation::Mode::Window && !run.presentation->hasWindow()) {
    err << "No display (" << run.presentation->problem() << "): running headless" << std::endl;
  } else if (mode == Presentation::Mode::Offscreen && !run.presentation->canRender()) {
    throw std::runtime_error(
        fmt::format("--screenshot: no offscreen context ({})", run.presentation->problem()));
  }
  if (options.renderScale) {
    engine.RequireSystem<RenderSystem>().SetRenderScale({.fixed = *options.renderScale});
  }
  Presentation::RegisterTypes(run.types);
  for (const ModuleSetup& setup : program.modules) setup(engine, run.types);

  const fs::path contentRoot = options.content.empty() ? BundledContent(program) : options.content;
  run.content = ContentLibrary::Load(contentRoot, run.types);
  engine.SetSceneSource(run.content.get());

  const std::vector<std::string> scenes = run.content->SceneNames();
  if (scenes.empty()) {
    throw ContentError(fmt::format("{}: /scenes: lists no scene to start",
                                   (contentRoot / "scenes.json").generic_string()));
  }
  std::string firstScene = options.scene;
  if (std::find(scenes.begin(), scenes.end(), firstScene) == scenes.end()) {
    if (options.sceneGiven) {
      throw UsageError(fmt::format("--scene: the content has no scene \"{}\" (it has {})",
                                   firstScene, JoinNames(scenes)));
    }
    engine.log().Info("The content has no scene \"{}\": starting \"{}\", the first of scenes.json",
                      firstScene, scenes.front());
    firstScene = scenes.front();
  }

  if (run.script) engine.AddInputSource(*run.script);

  std::ofstream reportFile;
  if (!options.report.empty() && options.report != "-") {
    reportFile.open(options.report, std::ios::binary | std::ios::trunc);
    if (!reportFile) throw UsageError(fmt::format("--report: cannot write {}", options.report));
  }

  // Set last, once nothing on the command line can be refused any more.
  for (const auto& [key, value] : options.storeValues) run.store->SetInt(key, value);
  engine.LoadSceneNow(firstScene);
  if (options.autopilot) program.autopilot(engine);

#if defined(__EMSCRIPTEN__)
  if (run.presentation->hasWindow()) {
    RunInBrowser(std::move(owned), options, program);
    return 0;
  }
#endif
  if (run.presentation->hasWindow()) {
    RunWindowed(engine, *run.presentation, options);
  } else {
    const float step = 1.0f / static_cast<float>(options.fps);  // seconds
    const uint64_t stopFrame = options.StopFrame();
    for (uint64_t frame = 0; frame < stopFrame; ++frame) {
      if (screenshot && frame + 1 == stopFrame) engine.SetRendering(true);
      engine.Tick(step);
    }
  }
  if (screenshot && !run.presentation->SaveScreenshot(options.screenshot))
    throw std::runtime_error(fmt::format("--screenshot: {}", run.presentation->problem()));

  if (!options.report.empty()) {
    const std::string text = ToJson(BuildRunReport(engine)) + "\n";
    std::ostream& target = options.report == "-" ? out : reportFile;
    target << text;
    target.flush();
    if (!target)
      throw std::runtime_error(fmt::format("--report: writing {} failed", options.report));
  }
  run.store->Flush();
  return 0;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const Program& program, std::ostream& out,
               std::ostream& err) {
  try {
    const std::optional<ProgramOptions> options = ParseCommandLine(args, out);
    if (!options) return 0;
    return RunEngine(*options, program, out, err);
  } catch (const UsageError& error) {
    err << error.what() << std::endl;
    return kExitBadInput;
  } catch (const ScriptError& error) {
    err << error.what() << std::endl;
    return kExitBadInput;
  } catch (const ContentError& error) {
    err << error.what() << std::endl;
    return kExitBadInput;
  } catch (const std::exception& error) {
    err << "fallline: " << error.what() << std::endl;
    return kExitRunFailed;
  }
}

int RunProgram(int argc, char** argv, const Program& program) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return RunProgram(args, program, std::cout, std::cerr);
}

}  // namespace engine

#if defined(__EMSCRIPTEN__)
// The run report of the page's run so far (JSON), or "" before it runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* fallline_web_report() {
  engine::BrowserRun& run = engine::TheBrowserRun();
  run.report = run.engine ? engine::ToJson(engine::BuildRunReport(*run.engine)) : std::string();
  return run.report.c_str();
}

// Hands the ride to the built-in player from the current frame on; false without one.
extern "C" EMSCRIPTEN_KEEPALIVE bool fallline_web_start_autopilot() {
  engine::BrowserRun& run = engine::TheBrowserRun();
  if (!run.engine || !run.autopilot) return false;
  run.autopilot(*run.engine);
  return true;
}
#endif
