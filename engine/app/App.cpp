#include "engine/app/App.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>

#include "engine/app/CheckedContentFile.h"
#include "engine/app/Options.h"
#include "engine/app/Presentation.h"
#include "engine/app/RunRecording.h"
#include "engine/app/RunReport.h"
#include "engine/app/ScriptedInput.h"
#include "engine/app/Settings.h"
#include "engine/content/ContentLibrary.h"
#include "engine/core/Engine.h"
#include "engine/platform/FrameRecording.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#if !defined(__EMSCRIPTEN__)
#include "engine/platform/sdl/SdlPlatform.h"
#endif
#include "engine/store/Store.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include "engine/platform/web/BrowserFrames.h"
#include "engine/platform/web/BrowserPlatform.h"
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
  std::optional<RecordedFrames> replay;
  std::ofstream recordFile;
  std::optional<FrameWriter> recorder;
  std::unique_ptr<Engine> engine;
  // After the engine: the window and its context go before the engine's components, and
  // the renderer lets go of the context before that.
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Presentation> presentation;
};

// A desktop window unless the run is headless or no display can be had; headless runs
// get an offscreen context when they are to leave a picture.
std::unique_ptr<Platform> OpenPlatform(const ProgramOptions& options, const Store& store,
                                       std::ostream& err) {
#if defined(__EMSCRIPTEN__)
  // The page is the window: a browser run without one has nothing to fall back to.
  (void)store;
  if (!options.headless) {
    (void)err;
    std::string problem;
    if (std::unique_ptr<BrowserPlatform> page = BrowserPlatform::Open(&problem)) return page;
    throw std::runtime_error(problem);
  }
  if (!options.screenshot.empty())
    throw std::runtime_error("--screenshot: no offscreen context in the browser");
  return std::make_unique<HeadlessPlatform>(options.fps);
#else
  if (!options.headless) {
    // Where the player left the window last time, if anywhere.
    WindowOptions window;
    window.placement = Settings::StoredWindow(store);
    window.fullscreen = store.GetInt(Settings::kFullscreen) != 0;
    window.gamepads = true;
    std::string problem;
    if (std::unique_ptr<SdlPlatform> desktop = SdlPlatform::Open(window, &problem)) return desktop;
    err << "No display (" << problem << "): running headless" << std::endl;
  }
  std::unique_ptr<RenderContext> offscreen;
  if (!options.screenshot.empty()) {
    std::string problem;
    offscreen = OpenOffscreenContext(&problem);
    if (!offscreen)
      throw std::runtime_error(fmt::format("--screenshot: no offscreen context ({})", problem));
  }
  return std::make_unique<HeadlessPlatform>(options.fps, std::move(offscreen));
#endif
}

// A frame the game asked to play from a recording (Engine::SetFrameSource) in place of
// this one; the player may still close the program, and a press of theirs is noted.
void PlayFromSource(Engine& engine, FrameInput& frame) {
  FrameReader* source = engine.frameSource();
  if (!source || source->atEnd()) return;
  for (const InputEvent& event : frame.events) {
    if (event.type == InputType::PointerDown || event.type == InputType::KeyDown ||
        event.type == InputType::ButtonDown)
      engine.NotePressDuringSource();
  }
  const bool quit = frame.quit;
  source->ReadFrame(frame);
  frame.quit = frame.quit || quit;
}

// Runs the frames until the run's end. A window shows every frame and runs until the
// player closes it or --seconds / --frames are up; a headless run stops after its frame
// count and draws only the last frame, and only for a screenshot.
void RunFrames(Run& run, const ProgramOptions& options) {
  Engine& engine = *run.engine;
  const bool live = run.platform->presents();
  const bool screenshot = !options.screenshot.empty();
  const uint64_t stopFrame = live ? options.frames.value_or(UINT64_MAX) : options.StopFrame();
  if (stopFrame == 0) return;
  engine.SetRendering(live);
  engine.SetDrawsFrames(live || screenshot);
  uint64_t frames = 0;
  if (run.replay && run.replay->atEnd()) return;
  run.platform->RunFrames([&](FrameInput& frame) {
    if (run.script) run.script->ReadFrame(frame);
    if (run.replay) run.replay->ReadFrame(frame);
    PlayFromSource(engine, frame);
    ++frames;
    const bool last = frames >= stopFrame || (run.replay && run.replay->atEnd());
    if (!live && screenshot && last) engine.SetRendering(true);
    engine.Tick(frame);
    if (frames == 1 && live) run.presentation->FirstFrameShown();
    // The player may not come back: what was written so far goes to the disk now.
    if (frame.focus == FocusChange::Lost && engine.store()) {
      if (Settings* settings = Settings::Of(engine)) settings->RememberWindow();
      engine.store()->Flush();
    }
    if (last) return false;
    return !(live && options.seconds && engine.time().unscaledTime() >= *options.seconds);
  });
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
void RunInBrowser(std::unique_ptr<Run> owned, const ProgramOptions& options,
                  const Program& program) {
  std::shared_ptr<Run> run(std::move(owned));
  Engine& engine = *run->engine;
  engine.SetRendering(true);
  KeepStoreInBrowser(run->store.get());
  TheBrowserRun().engine = &engine;
  TheBrowserRun().autopilot = program.autopilot;
  const uint64_t stopFrame = options.frames.value_or(UINT64_MAX);
  const std::optional<double> stopSeconds = options.seconds;
  run->platform->RunFrames(
      [run, stopFrame, stopSeconds, frames = uint64_t{0}](FrameInput& frame) mutable {
        // After the first frame is on the screen (the page shows a frame when its
        // callback returns).
        if (frames == 1) {
          try {
            run->content->CheckBuilds();
          } catch (const ContentError& error) {
            // The page shows the program's "fallline:" lines in place of the game.
            std::cerr << "fallline: " << error.what() << std::endl;
            return false;
          }
        }
        if (run->script) run->script->ReadFrame(frame);
        PlayFromSource(*run->engine, frame);
        run->engine->Tick(frame);
        if (frames == 0) run->presentation->FirstFrameShown();
        ++frames;
        const bool timeUp = stopSeconds && run->engine->time().unscaledTime() >= *stopSeconds;
        return frames < stopFrame && !timeUp;
      });
}
#endif

// Returns the exit status; UsageError, ScriptError and ContentError come out as exceptions.
int RunEngine(const ProgramOptions& options, const Program& program, std::ostream& out,
              std::ostream& err) {
  if (options.autopilot && !program.autopilot)
    throw UsageError("--autopilot: this program has no built-in player");

#if defined(__GLIBC__)
  // One heap for every thread: the content loader's and the GL driver's threads would each
  // keep an arena of their own, with its free memory held apart from the others'.
  mallopt(M_ARENA_MAX, 1);
#endif
  auto owned = std::make_unique<Run>();
  Run& run = *owned;
  Presentation::RegisterTypes(run.types);
  for (const auto& addTypes : program.contentTypes) addTypes(run.types);
  const fs::path contentRoot = options.content.empty() ? BundledContent(program) : options.content;
  CheckedContentFile checked;
#if !defined(__EMSCRIPTEN__)
  // The content depends on nothing the engine, the store, the window, the renderer or the
  // modules make: with every type known, it loads on another core while they start (a fresh
  // store's creation waits on the disk).
  std::future<std::unique_ptr<ContentLibrary>> loading;
  if (!program.contentTypes.empty()) {
    run.types.Seal();
    loading = std::async(std::launch::async, [&contentRoot, &run, &checked] {
      return ContentLibrary::Load(contentRoot, run.types, &checked);
    });
  }
#endif
  if (!options.input.empty()) run.script = ScriptedInput::Load(options.input);
  if (!options.replay.empty()) {
    std::ifstream in(options.replay, std::ios::binary);
    if (!in) throw UsageError(fmt::format("--replay: cannot read {}", options.replay.string()));
    run.replay = RecordedFrames::Read(in, options.replay.string());
  }

  // A replay starts as its recording did: the same seed, scene, store and clocks.
  const uint64_t seed =
      run.replay ? run.replay->start().seed : options.seed.value_or(Random::kDefaultSeed);
  run.engine = std::make_unique<Engine>(seed);
  Engine& engine = *run.engine;
  engine.SetRendering(false);
  // The whole log goes into the report; standard error shows its warnings and errors as they
  // happen, and with --verbose the information lines too.
  engine.log().SetEcho(&err, options.verbose ? LogLevel::Info : LogLevel::Warning);

  const fs::path saveFile = options.save.empty() ? DefaultSaveFile() : options.save;
  try {
    // Watching a recorded run changes none of the player's progress.
    if (run.replay) {
      run.store = Store::OpenInMemory(engine.log());
      for (const auto& [key, value] : run.replay->start().store) run.store->SetInt(key, value);
    } else if (saveFile.empty()) {
      throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
    } else {
      run.store = Store::Open(saveFile, engine.log());
    }
  } catch (const std::runtime_error& error) {
    // A player's game plays on without its file, whether the file was named or not.
    engine.log().Warning("No store file ({}): progress is kept in memory for this run",
                         error.what());
    run.store = Store::OpenInMemory(engine.log());
  }
  engine.SetStore(run.store.get());

  engine.AddSystem<ReportSections>(engine);
  RunIdentity& identity = engine.AddSystem<RunIdentity>(engine);

  run.platform = OpenPlatform(options, *run.store, err);
  if (options.renderScale) {
    DisplaySettings display = run.platform->display();
    display.renderScale = *options.renderScale;
    run.platform->SetDisplay(display);
  }
  run.presentation = std::make_unique<Presentation>(engine, *run.platform);
  if (run.platform->renderContext() && !run.presentation->canRender()) {
    if (!run.platform->presents()) {
      throw std::runtime_error(
          fmt::format("--screenshot: no offscreen context ({})", run.presentation->problem()));
    }
    err << "No display (" << run.presentation->problem() << "): running headless" << std::endl;
    run.platform = std::make_unique<HeadlessPlatform>(options.fps);
  }
  engine.SetScreenSize(run.platform->drawableSize());
  // After the UI: a key the UI takes (Space on a focused button) is not a setting's.
  Settings& settings = engine.AddSystem<Settings>(engine, run.platform.get());
  if (options.renderScale) settings.HoldRenderScale();
  settings.Apply();
  for (const ModuleSetup& setup : program.modules) setup(engine, run.types);

#if defined(__EMSCRIPTEN__)
  // The page shows its first frame before the content's build check, which then runs
  // before the second (RunInBrowser), with no memory of checks: the page keeps no cache.
  if (run.platform->presents()) {
    run.content =
        ContentLibrary::Load(contentRoot, run.types, nullptr, ContentLibrary::BuildCheck::Later);
  } else {
    run.content = ContentLibrary::Load(contentRoot, run.types, &checked);
  }
#else
  run.content = loading.valid() ? loading.get()
                                : ContentLibrary::Load(contentRoot, run.types, &checked);
#endif
  engine.SetSceneSource(run.content.get());
  run.presentation->UseContent(*run.content);
  identity.base.version = ProgramVersion();
  identity.base.content = run.content->identity();
  identity.base.seed = seed;
  identity.base.fps = run.platform->presents() ? 0 : options.fps;
  if (run.replay) {
    const std::string mismatch = ReplayMismatch(run.replay->start(), engine);
    if (!mismatch.empty())
      throw RecordingError(fmt::format("--replay {}: {}; it would not play the same",
                                       options.replay.string(), mismatch));
  }

  const std::vector<std::string> scenes = run.content->SceneNames();
  if (scenes.empty()) {
    throw ContentError(fmt::format("{}: /scenes: lists no scene to start",
                                   (contentRoot / "scenes.json").generic_string()));
  }
  std::string firstScene = run.replay ? run.replay->start().scene : options.scene;
  if (std::find(scenes.begin(), scenes.end(), firstScene) == scenes.end()) {
    if (options.sceneGiven || run.replay) {
      throw UsageError(fmt::format("--scene: the content has no scene \"{}\" (it has {})",
                                   firstScene, JoinNames(scenes)));
    }
    engine.log().Info("The content has no scene \"{}\": starting \"{}\", the first of scenes.json",
                      firstScene, scenes.front());
    firstScene = scenes.front();
  }

  std::ofstream reportFile;
  if (!options.report.empty() && options.report != "-") {
    reportFile.open(options.report, std::ios::binary | std::ios::trunc);
    if (!reportFile) throw UsageError(fmt::format("--report: cannot write {}", options.report));
  }

  if (!options.record.empty()) {
    run.recordFile.open(options.record, std::ios::binary | std::ios::trunc);
    if (!run.recordFile)
      throw UsageError(fmt::format("--record: cannot write {}", options.record.string()));
  }

  // Set last, once nothing on the command line can be refused any more.
  for (const auto& [key, value] : options.storeValues) run.store->SetInt(key, value);
  if (!options.storeValues.empty()) {
    settings.Reload();
    settings.Apply();
  }
  if (run.replay) {
    const RunStart& start = run.replay->start();
    engine.RestoreClock(start.unscaledTime, start.scaledTime, start.accumulator, start.timeScale);
  }
  if (!options.record.empty()) {
    run.recorder.emplace(CaptureRunStart(engine, firstScene));
    engine.AddRecorder(&*run.recorder);
  }
  engine.LoadSceneNow(firstScene);
  if (options.autopilot) program.autopilot(engine);

#if defined(__EMSCRIPTEN__)
  if (run.platform->presents()) {
    RunInBrowser(std::move(owned), options, program);
    return 0;
  }
#endif
  RunFrames(run, options);
  settings.RememberWindow();
  if (!options.screenshot.empty() && !run.presentation->SaveScreenshot(options.screenshot))
    throw std::runtime_error(fmt::format("--screenshot: {}", run.presentation->problem()));

  if (!options.report.empty()) {
    const std::string text = ToJson(BuildRunReport(engine)) + "\n";
    std::ostream& target = options.report == "-" ? out : reportFile;
    target << text;
    target.flush();
    if (!target)
      throw std::runtime_error(fmt::format("--report: writing {} failed", options.report));
  }
  if (run.recorder) {
    engine.RemoveRecorder(&*run.recorder);
    run.recordFile << run.recorder->bytes();
    run.recordFile.flush();
    if (!run.recordFile)
      throw std::runtime_error(fmt::format("--record: writing {} failed", options.record.string()));
  }
  run.store->Flush();
  return 0;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const Program& program, std::ostream& out,
               std::ostream& err) {
#ifdef __EMSCRIPTEN__
  // The page shows only the program's "fallline:" lines in place of the game, so a bad
  // input that stops the program there must say so the same way.
  constexpr const char* kBadInputPrefix = "fallline: ";
#else
  constexpr const char* kBadInputPrefix = "";
#endif
  try {
    const std::optional<ProgramOptions> options = ParseCommandLine(args, out);
    if (!options) return 0;
    return RunEngine(*options, program, out, err);
  } catch (const UsageError& error) {
    err << kBadInputPrefix << error.what() << std::endl;
    return kExitBadInput;
  } catch (const ScriptError& error) {
    err << kBadInputPrefix << error.what() << std::endl;
    return kExitBadInput;
  } catch (const ContentError& error) {
    err << kBadInputPrefix << error.what() << std::endl;
    return kExitBadInput;
  } catch (const RecordingError& error) {
    err << kBadInputPrefix << error.what() << std::endl;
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
