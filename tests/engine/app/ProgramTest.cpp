/*
 * Runs the whole program in-process through the fixture's Run and judges it by what a user sees:
 * exit status, standard output, standard error and the JSON report. The tests cover refused
 * command lines, scripts and content, the sample scene's timing, the fallback without a display,
 * and the store file. Each test starts with a temporary folder of its own, but runs inside one
 * test share the same default store file unless they pass --save. One test also adds a module of
 * its own to see scripted input and report sections from the engine's side.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>

#include "ProgramRun.h"
#include "engine/app/RunReport.h"
#include "engine/app/ScriptedInput.h"
#include "engine/core/Engine.h"
#include "engine/core/System.h"

using app_test::ProgramTest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using Json = nlohmann::ordered_json;

namespace {

// Counts newlines, not pieces of text: a last line without its newline is left out, so "a\nb"
// gives 1.
size_t Lines(const std::string& text) {
  return std::count(text.begin(), text.end(), '\n');
}

// Returns the keys in the order they were written. That works because Json is ordered_json; the
// plain nlohmann::json would sort them by name and hide a change of order.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

struct BadCommandLine {
  // Must hold at least one argument, because the loop below reads args[0] unchecked.
  std::vector<std::string> args;
  std::string message;  // a part of the one line on stderr
};

TEST_F(ProgramTest, BadCommandLinesExitWith2AndOneLineNamingTheProblem) {
  const std::vector<BadCommandLine> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--fps", "0"}, "--fps"},
      {{"--fps", "sixty"}, "--fps"},
      {{"--frames", "5", "--seconds", "1"}, "excludes"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--render-scale", "0.1"}, "--render-scale: expected a number from 0.25 to 1"},
      {{"--render-scale", "big"}, "--render-scale"},
      {{"--store", "level"}, "--store: expected KEY=VALUE, got \"level\""},
      {{"--store", "=3"}, "--store: the key is empty"},
      {{"--store", "level=three"}, "the value of \"level\" must be a 32-bit integer"},
      {{"--store", "level=4294967296"}, "must be a 32-bit integer"},
      {{"--autopilot"}, "--autopilot: this program has no built-in player"},
      {{"--input", "missing.json"}, "missing.json: cannot be read"},
      {{"--content", "no-such-folder"}, "--content"},
      {{"--scene", "Nowhere"}, "--scene: the content has no scene \"Nowhere\" (it has Sample)"},
      {{"--report", "no-such-folder/report.json"}, "--report: cannot write"},
      {{"--record", "no-such-folder/run.frames"}, "--record: cannot write"},
      {{"--replay", "missing.frames"}, "--replay: cannot read missing.frames"},
      {{"--replay", "run.frames", "--input", "run.json"}, "excludes"},
      {{"--replay", "/dev/null"}, "/dev/null:1: not a recording of a run"},
      {{"--input", dir.string()}, dir.string() + ": is a folder, not a script"},
      // Refused at the start, not after the whole run.
      {{"--screenshot", "no-such-folder/shot.png"}, "--screenshot: no such folder: no-such-folder"},
  };
  for (const BadCommandLine& bad : cases) {
    // The single frame keeps a run short if a bad option is accepted by mistake.
    std::vector<std::string> args = {"--headless", "--frames", "1"};
    // These cases bring their own run length. With the default --frames 1 in front, "--seconds -1"
    // would also combine two options that exclude each other, and the message could be about that
    // instead.
    if (bad.args[0] == "--frames" || bad.args[0] == "--seconds") args = {"--headless"};
    args.insert(args.end(), bad.args.begin(), bad.args.end());
    const app_test::RunResult result = Run(args);
    SCOPED_TRACE(bad.args[0] + " " + (bad.args.size() > 1 ? bad.args[1] : ""));
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, HasSubstr(bad.message));
    // Together with the check for a final newline this means exactly one complete line, with
    // nothing after it.
    EXPECT_EQ(Lines(result.err), 1u) << result.err;
    EXPECT_TRUE(result.err.ends_with("\n"));
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(ProgramTest, BadScriptsNameTheFileAndThePlace) {
  struct BadScript {
    std::string text;
    std::string where;  // follows the file name
  };
  // One 0 here and kMaxEvents more from the loop make 250001 entries, one over the limit. The
  // zeros are not valid events either, so the expected message also shows that the count is
  // checked before the entries.
  std::string tooManyEvents = R"({"events": [0)";
  for (size_t i = 0; i < engine::ScriptedInput::kMaxEvents; ++i) tooManyEvents += ",0";
  tooManyEvents += "]}";
  const std::vector<BadScript> cases = {
      {"{\"events\": [\n  {\"t\": 1.0,, \"type\": \"up\"}\n]}", ":2:13: syntax error"},
      {R"({"events": [{"t": 0, "type": "tap", "id": 0}]})",
       ": /events/0/type: unknown event type \"tap\""},
      {R"({"events": [{"t": 2, "type": "up", "id": 0}, {"t": 1, "type": "up", "id": 0}]})",
       ": /events/1/t: 1 is before the previous event's time 2"},
      {R"({"events": [{"t": -0.5, "type": "up", "id": 0}]})", ": /events/0/t: expected a time"},
      {R"({"events": [{"t": 0, "type": "down", "id": 0, "x": 10}]})", ": /events/0/y: missing"},
      {R"({"events": [{"t": 0, "type": "down", "id": "first", "x": 1, "y": 2}]})",
       ": /events/0/id: expected a pointer id"},
      {R"({"events": [{"t": 0, "type": "click"}]})", ": /events/0/target: missing"},
      {R"({"events": [{"t": 0, "type": "up", "id": 0, "when": 1}]})",
       ": /events/0/when: a up event has no field \"when\""},
      {R"({"event": []})", ": /event: a script has no field"},
      {R"({"events": [{"t": 0, "type": "keydown", "key": "Hyper"}]})",
       ": /events/0/key: expected the name of a key"},
      {R"({"events": [{"t": 0, "type": "keyup", "key": "A", "id": 0}]})",
       ": /events/0/id: a keyup event has no field \"id\""},
      {R"({"events": [{"t": 0, "type": "key", "key": "A", "hold": -1}]})",
       ": /events/0/hold: expected a number of seconds from 0 to 3600"},
      {"{\"events\": [\n  {\"t\": 1e309, \"type\": \"up\", \"id\": 0}]}",
       ":2:9: expected a number within the range of a double, got 1e309"},
      {R"({"events": [{"t": 0, "type": "down", "id": 0, "x": 1e39, "y": 2}]})",
       ": /events/0/x: expected a number of screen pixels"},
      {R"({"events": )" + std::string(100000, '[') + std::string(100000, ']') + "}",
       ":1:523: arrays and objects nested deeper than 512 levels"},
      {tooManyEvents, ": /events: 250001 events are more than a script may hold (250000)"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string file = Write("script" + std::to_string(i) + ".json", cases[i].text).string();
    const app_test::RunResult result = Run({"--headless", "--frames", "1", "--input", file});
    // Cut short because two of the scripts are hundreds of thousands of characters long.
    SCOPED_TRACE(cases[i].text.substr(0, 120));
    EXPECT_EQ(result.status, 2);
    EXPECT_THAT(result.err, StartsWith(file + cases[i].where));
    EXPECT_EQ(Lines(result.err), 1u) << result.err;
  }

  // Too big to read at all: refused by its size (a sparse file, so the test stays cheap).
  const std::filesystem::path huge = Write("huge.json", "");
  // Growing the file fills it with zero bytes, one more than the limit of 16 * 1024 * 1024 =
  // 16777216.
  std::filesystem::resize_file(huge, engine::ScriptedInput::kMaxBytes + 1);
  const app_test::RunResult result = Run({"--headless", "--frames", "1", "--input", huge.string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            huge.string() + ": 16777217 bytes is more than a script may hold (16777216 bytes)\n");
}

TEST_F(ProgramTest, ContentErrorIsItsOneLineAndStatus2) {
  struct BadContent {
    std::string component;
    std::string problem;
  };
  // As with scripts, a wrong value is named by its path and a number the parser cannot hold by
  // line and column. For the last case the scene text before the component is 42 characters and
  // 1e309 is character 41 of the component, which gives column 83.
  const std::vector<BadContent> cases = {
      {R"({"type": "Spinner", "degreesPerSecond": "fast"})",
       ": /objects/0/components/0/degreesPerSecond: expected a number"},
      {R"({"type": "Spinner", "axis": [0, 0, 0]})",
       ": /objects/0/components/0: Spinner: the axis must not be [0, 0, 0]"},
      {R"({"type": "Spinner", "degreesPerSecond": 1e309})",
       ":1:83: expected a number within the range of a double, got 1e309"},
  };
  for (const BadContent& bad : cases) {
    const std::filesystem::path root = dir / "content";
    // Every case writes the same two files again, so each run sees only its own component.
    Write("content/scenes.json", R"({"scenes": ["Bad"]})");
    const auto scene =
        Write("content/scenes/Bad.json",
              R"({"objects": [{"name": "S", "components": [)" + bad.component + "]}]}");
    const app_test::RunResult result = Run({"--headless", "--content", root.string()});
    EXPECT_EQ(result.status, 2);
    // Compares all of standard error, so a second message would fail the test too. The path is
    // expected with forward slashes.
    EXPECT_EQ(result.err, scene.generic_string() + bad.problem + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(ProgramTest, ReportHasItsKeysInOrderAndTheStoreValuesSetBeforeTheFirstScene) {
  const app_test::RunResult result = Run({"--headless", "--frames", "10", "--store", "a=5",
                                          "--store", "sampleruns=41", "--report", "-"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const Json report = Json::parse(result.out);
  EXPECT_THAT(Keys(report), ElementsAre("scene", "frames", "realTime", "timeScale", "scenesLoaded",
                                        "game", "store", "analytics", "log"));
  EXPECT_EQ(report["scene"], "Sample");
  EXPECT_EQ(report["frames"], 10);
  // The frame step is a float, so 1/60 is rounded to float first and then widened. Computing 10.0
  // / 60.0 in double would give a slightly different number and fail this exact comparison.
  EXPECT_EQ(report["realTime"].get<double>(), 10.0 * static_cast<double>(1.0f / 60.0f));
  EXPECT_EQ(report["timeScale"], 1.0);
  EXPECT_EQ(report["scenesLoaded"], Json::parse(R"(["Sample"])"));
  // The sample counts its run on top of the value set on the command line.
  EXPECT_EQ(report["store"], Json::parse(R"({"a": 5, "sampleruns": 42})"));
  EXPECT_EQ(report["game"]["sample"]["runs"], 42);
  EXPECT_EQ(report["analytics"], Json::array());
  ASSERT_FALSE(report["log"].empty());
  EXPECT_EQ(
      report["log"][0],
      "info: The content has no scene \"Menu\": starting \"Sample\", the first of scenes.json");
}

TEST_F(ProgramTest, SampleSceneRunsItsSequenceAndDelayedCall) {
  const app_test::RunResult result = Run({"--headless", "--seconds", "3", "--report", "-"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json report = Json::parse(result.out);
  // 3 seconds at the default 60 frames per second.
  EXPECT_EQ(report["frames"], 180);
  std::vector<std::string> director;
  for (const Json& line : report["log"]) {
    // Keeps the director's lines only, so other log lines do not disturb the exact list expected
    // below.
    if (line.get<std::string>().find("SampleDirector") != std::string::npos)
      director.push_back(line);
  }
  // Taken from the report instead of being written down here, so the test does not depend on which
  // number the generator draws.
  const std::string lucky = report["game"]["sample"]["luckyNumber"].dump();
  // The sequence waits 1 real second from the first frame (1/60 s in): 61 frames of 1.5
  // degrees. The delayed call is due 2 s of scaled time after the first frame.
  EXPECT_THAT(
      director,
      ElementsAre("info: SampleDirector: run 1, lucky number " + lucky,
                  "info: SampleDirector: 1.02 real seconds in, the spinner has turned 91.5 degrees",
                  "info: SampleDirector: announced at 2.02 s"));
  EXPECT_EQ(report["game"]["sample"]["announced"], true);
  // 121 frames forward, then 59 back after Announce reversed it.
  EXPECT_NEAR(report["game"]["sample"]["spinnerTurned"].get<double>(), 93.0, 1e-3);
  EXPECT_EQ(report["store"]["sampleruns"], 1);
}

// Sets environment variables for the life of the object, then puts back what was there.
class ScopedEnvironment {
 public:
  // A null value unsets the variable. The old value is saved only at the first call for a name;
  // saving it again would replace the original with a value set by the test.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // Copied into a string because the pointer from getenv may become invalid once the variable
      // is changed. No value means the variable was not set, which differs from set but empty.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // The environment belongs to the whole process, so without this the changes would reach the
  // tests that run later.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndRunsHeadless) {
  // Headless machines set a video driver that shows nothing; it is no display either.
  for (const char* driver : {static_cast<const char*>(nullptr), "offscreen", "dummy"}) {
    SCOPED_TRACE(driver ? driver : "no SDL_VIDEODRIVER");
    // Declared inside the loop so that each pass puts the variables back before the next one
    // starts.
    ScopedEnvironment environment;
    environment.Set("DISPLAY", nullptr);
    environment.Set("WAYLAND_DISPLAY", nullptr);
    environment.Set("SDL_VIDEODRIVER", driver);
    // Leaves out --headless on purpose: the program has to find out by itself that there is no
    // display.
    const app_test::RunResult result = Run({"--frames", "2", "--report", "-"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
              "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running headless\n");
    EXPECT_EQ(Json::parse(result.out)["frames"], 2);
  }
}

TEST_F(ProgramTest, HelpExitsWith0) {
  const app_test::RunResult result = Run({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.out, HasSubstr("--seconds"));
  EXPECT_THAT(result.out, HasSubstr("10 seconds"));
  // The space after DIR matters: it makes sure that the placeholder ends there.
  EXPECT_THAT(result.out, HasSubstr("--content DIR "));
  EXPECT_THAT(result.out, testing::Not(HasSubstr("DIR:DIR")));
  EXPECT_THAT(result.out, HasSubstr("--verbose"));
}

TEST_F(ProgramTest, ASaveFileThatCannotBeOpenedWarnsOnceAndPlaysOnInMemory) {
  // Three paths that cannot become a store file: a folder, a link to a device, and a path whose
  // parent is a regular file, so that its folder cannot be created.
  const std::filesystem::path folder = dir / "folder.db";
  std::filesystem::create_directories(folder);
  const std::filesystem::path link = dir / "null.db";
  std::filesystem::create_symlink("/dev/null", link);
  Write("blocked", "a file where the save folder should be");
  const std::filesystem::path underAFile = dir / "blocked" / "progress.db";
  for (const std::filesystem::path& save : {folder, link, underAFile}) {
    SCOPED_TRACE(save.string());
    const app_test::RunResult result = Run({"--headless", "--frames", "2", "--save", save.string(),
                                            "--store", "coins=7", "--report", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Only the start and the end of the warning are fixed; the reason between them differs from
    // path to path.
    EXPECT_THAT(result.err, StartsWith("[warning] No store file (store " + save.string() + ": "));
    EXPECT_THAT(result.err, HasSubstr("progress is kept in memory for this run"));
    EXPECT_EQ(Lines(result.err), 1u) << result.err;
    // The run count is 1 in every pass, since nothing is carried over from the pass before, and
    // the value from --store still arrives.
    EXPECT_EQ(Json::parse(result.out)["store"], Json::parse(R"({"coins": 7, "sampleruns": 1})"));
  }
  // The program must not have deleted or replaced what it found at these paths.
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(ProgramTest, StandardErrorShowsInformationLinesOnlyWithVerbose) {
  // A windowed run without a display, which once echoed the whole log.
  ScopedEnvironment environment;
  environment.Set("DISPLAY", nullptr);
  environment.Set("WAYLAND_DISPLAY", nullptr);
  environment.Set("SDL_VIDEODRIVER", nullptr);
  const std::string noDisplay =
      "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): running headless\n";

  // Each run has its own store file. With a shared one the second run would count as run 2, and
  // the two reports could not be equal.
  const app_test::RunResult quiet =
      Run({"--seconds", "3", "--report", "-", "--save", (dir / "quiet.db").string()});
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, noDisplay);

  const app_test::RunResult verbose = Run(
      {"--seconds", "3", "--report", "-", "--save", (dir / "verbose.db").string(), "--verbose"});
  ASSERT_EQ(verbose.status, 0);
  EXPECT_THAT(verbose.err, HasSubstr(noDisplay));
  // Standard error writes the level as "[info] ", while the report's log writes "info: " before
  // the same text.
  EXPECT_THAT(verbose.err, HasSubstr("[info] SampleDirector: announced at 2.02 s\n"));
  // The report keeps every line either way.
  EXPECT_EQ(verbose.out, quiet.out);
  EXPECT_THAT(quiet.out, HasSubstr("info: SampleDirector: announced at 2.02 s"));
}

// Records the pointer events that reach the systems, with the frame they came in.
class PointerProbe : public engine::System {
 public:
  explicit PointerProbe(engine::Engine& engine) : engine_(engine) {}
  bool DeliverInput(const engine::InputEvent& event) override {
    // The event type is logged as its number. In the lines expected below, down is 0, up is 1,
    // drag is 2 and keydown is 4; the key event has no pointer, so it shows position 0,0.
    engine_.log().Info("probe: frame {} action {} id {} at {},{} target '{}'",
                       engine_.time().frameCount(), static_cast<int>(event.type), event.id,
                       event.position.x, event.position.y, event.target);
    return false;
  }

 private:
  engine::Engine& engine_;
};

TEST_F(ProgramTest, ModulesGetScriptedInputAndFillTheReportSections) {
  // Goes behind the sample module in the list, and the report's game section is expected in the
  // same order: "sample", then "probe".
  program.modules.push_back([](engine::Engine& engine, engine::TypeRegistry&) {
    engine.AddSystem<PointerProbe>(engine);
    // The system for report sections must already exist when modules are registered.
    auto& sections = engine.RequireSystem<engine::ReportSections>();
    sections.Add(engine::ReportSection::Game,
                 [] { return engine::ReportValue().Set("probe", 1.5f); });
    sections.Add(engine::ReportSection::Analytics, [] {
      engine::ReportValue events;
      events.Append(engine::ReportValue().Set("event", "LevelStart"));
      return events;
    });
    // Add returns a handle, which Remove takes below. The text "dropped" must then be missing from
    // the analytics list.
    const auto dropped = sections.Add(engine::ReportSection::Analytics, [] {
      return engine::ReportValue(engine::ReportValue::Array{"dropped"});
    });
    // A source with an empty value must add no entry: the list is expected to hold the LevelStart
    // event and nothing else.
    sections.Add(engine::ReportSection::Analytics, [] { return engine::ReportValue(); });
    sections.Remove(dropped);
  });
  const std::string script = Write("script.json", R"({"events": [
      {"t": 0, "type": "down", "id": 0, "x": 360, "y": 900},
      {"t": 0.05, "type": "drag", "id": 0, "x": 420.5, "y": 900},
      {"t": 0.05, "type": "keydown", "key": "Up"},
      {"t": 0.05, "type": "up", "id": 0},
      {"t": 0.1, "type": "click", "target": "Screen/Buttons/Next"},
      {"t": 99, "type": "down", "id": 1, "x": 0, "y": 0}]})")
                                 .string();
  // Ten frames cover about 0.17 s, so the event at 99 s never falls due. It must neither reach the
  // probe nor make the run longer.
  const app_test::RunResult result =
      Run({"--headless", "--frames", "10", "--input", script, "--report", "-"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Json report = Json::parse(result.out);

  std::vector<std::string> probes;
  for (const Json& line : report["log"]) {
    if (line.get<std::string>().starts_with("info: probe:")) probes.push_back(line);
  }
  // At 60 fps, 0.05 s is due in frame 3 and 0.1 s in frame 6, in script order, the key
  // between the pointer events; the up stays where its pointer was dragged to. The click of
  // a button path goes to the UI toolkit, which takes it (and says that no such button
  // exists).
  EXPECT_THAT(probes, ElementsAre("info: probe: frame 1 action 0 id 0 at 360,900 target ''",
                                  "info: probe: frame 3 action 2 id 0 at 420.5,900 target ''",
                                  "info: probe: frame 3 action 4 id 0 at 0,0 target ''",
                                  "info: probe: frame 3 action 1 id 0 at 420.5,900 target ''"));
  // Looks for the button's path anywhere in the log, so the wording of the toolkit's message may
  // change.
  bool clickReported = false;
  for (const Json& line : report["log"])
    clickReported =
        clickReported || line.get<std::string>().find("Screen/Buttons/Next") != std::string::npos;
  EXPECT_TRUE(clickReported);

  EXPECT_THAT(Keys(report["game"]), ElementsAre("sample", "probe"));
  EXPECT_EQ(report["game"]["probe"], 1.5);
  EXPECT_EQ(report["analytics"], Json::parse(R"([{"event": "LevelStart"}])"));
}

TEST_F(ProgramTest, TheStoreFileKeepsItsValuesAcrossRuns) {
  // Neither run passes --save, so Run gives both the same progress.db in the test's folder.
  ASSERT_EQ(Run({"--headless", "--frames", "1", "--store", "coins=7"}).status, 0);
  const app_test::RunResult second = Run({"--headless", "--frames", "1", "--report", "-"});
  ASSERT_EQ(second.status, 0) << second.err;
  // The coins come from the file, as this run sets no value itself, and the sample raised its
  // count from 1 to 2.
  EXPECT_EQ(Json::parse(second.out)["store"], Json::parse(R"({"coins": 7, "sampleruns": 2})"));
}

}  // namespace
