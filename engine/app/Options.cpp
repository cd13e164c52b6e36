/*
 * Turns the argument list into a checked ProgramOptions, or throws UsageError with a one-line
 * message. CLI11 handles option names, exclusions and help; numbers and paths arrive as strings
 * and are checked here afterwards, so the ranges and the wording are this code's own. File names
 * and folders are checked before any number is parsed, so the first problem in that order is the
 * one reported. StopFrame then reduces the frame, second and replay settings to one frame count.
 */
#include "engine/app/Options.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>

namespace engine {

namespace {

constexpr const char* kDescription =
    "Fall Line: a snowboard game for touch screens.\n"
    "\n"
    "Headless runs advance the clock by exactly 1/fps per frame, as fast as they can, and\n"
    "stop after --seconds, --frames, or 10 seconds when neither is given. Until the window\n"
    "exists every run is headless.\n"
    "\n"
    "The run report (--report) is one JSON object with the keys scene, frames, realTime,\n"
    "timeScale, scenesLoaded, game (when the scene provides it), store, analytics and log\n"
    "(lines as \"level: text\").\n"
    "\n"
    "Exit status: 0 after a run, 2 for a bad option, input script or content, 1 when the\n"
    "run itself fails.";

// One line: CLI11 sometimes puts a list of names on lines of their own.
std::string OneLine(std::string text) {
  // Newlines turn into spaces first, so that a trailing one is trimmed by the loop below.
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Splits at the first '=': "a=b=1" gives the key "a" and the value "b=1", which is then refused as
// a number.
std::pair<std::string, int32_t> ParseStoreValue(const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos)
    throw UsageError(fmt::format("--store: expected KEY=VALUE, got \"{}\"", text));
  std::string key = text.substr(0, equals);
  if (key.empty()) throw UsageError(fmt::format("--store: the key is empty in \"{}\"", text));
  const std::string value = text.substr(equals + 1);
  // Wider than the result, so that 2147483648 still parses and is then caught by the range test
  // instead of wrapping in the cast.
  int64_t number = 0;
  const char* begin = value.data();
  const char* end = value.data() + value.size();
  // from_chars reads a minus sign but no plus, so a plus is stepped over here.
  if (begin != end && *begin == '+') ++begin;
  const auto [last, error] = std::from_chars(begin, end, number);
  // Comparing last with end refuses trailing text: "12x" parses as 12 but stops at the x.
  if (value.empty() || error != std::errc() || last != end ||
      number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    throw UsageError(fmt::format(
        "--store: the value of \"{}\" must be a 32-bit integer, got \"{}\"", key, value));
  }
  return {std::move(key), static_cast<int32_t>(number)};
}

// A whole number in [min, max], or UsageError naming the option.
uint64_t ParseWhole(const char* option, const std::string& text, uint64_t min, uint64_t max) {
  uint64_t number = 0;
  // An unsigned from_chars takes no sign, so "-1" is an error, and "60fps" is refused because
  // parsing stops before the end.
  const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || last != text.data() + text.size() || number < min ||
      number > max) {
    // Without a real upper limit the message leaves the maximum out.
    if (max == std::numeric_limits<uint64_t>::max()) {
      throw UsageError(
          fmt::format("{}: expected a whole number from {}, got \"{}\"", option, min, text));
    }
    throw UsageError(fmt::format("{}: expected a whole number from {} to {}, got \"{}\"", option,
                                 min, max, text));
  }
  return number;
}

// A decimal number spanning all of `text`, as std::from_chars reads it: no leading '+',
// space or hexadecimal form. Older standard libraries have no floating-point from_chars;
// strtod reads the same numbers there (the program never changes the C locale).
bool ParseDecimal(const std::string& text, double& number) {
#if defined(__cpp_lib_to_chars)
  const auto [last, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return !text.empty() && error == std::errc() && last == text.data() + text.size();
#else
  // strtod alone would also accept leading spaces, hexadecimal, "inf" and "nan"; the character
  // filter keeps them out. Malformed mixes such as "1e" pass the filter and fail the end test
  // below.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos ||
      text.front() == '+')
    return false;
  char* last = nullptr;
  number = std::strtod(text.c_str(), &last);
  return last == text.c_str() + text.size();
#endif
}

double ParseSeconds(const char* option, const std::string& text) {
  constexpr double kMax = 1e9;
  double number = 0.0;
  // The range test is negated as a whole so that NaN, which from_chars reads from "nan", is
  // refused; testing number < 0 || number > kMax would let it through.
  if (!ParseDecimal(text, number) || !(number >= 0.0 && number <= kMax)) {
    throw UsageError(fmt::format("{}: expected a number of seconds from 0 to {}, got \"{}\"",
                                 option, kMax, text));
  }
  return number;
}

}  // namespace

uint64_t ProgramOptions::StopFrame() const {
  // An explicit frame count is returned as it stands, zero included.
  if (frames) return *frames;
  // A replay without a limit of its own ends with its recording, so the largest count stands for
  // no limit here.
  if (!seconds && !replay.empty()) return std::numeric_limits<uint64_t>::max();
  // A partial frame counts as a whole one: 0.01 s at 60 fps is 0.6, which rounds up to 1. Zero
  // seconds gives 0 frames. The largest values the parser accepts, 1e9 s at 100000 fps, make 1e14,
  // which fits in 64 bits.
  const double limit = seconds.value_or(kDefaultSeconds);
  // The first frame whose clock reaches the limit; the margin keeps 1.0 s at 60 fps at 60
  // frames although 60 x 1/60 lands a hair off 1.0.
  return static_cast<uint64_t>(std::max(0.0, std::ceil(limit * fps - 1e-6)));
}

std::optional<ProgramOptions> ParseCommandLine(const std::vector<std::string>& args,
                                               std::ostream& out) {
  ProgramOptions options;
  // CLI11 keeps references to these strings and fills them in parse, so they must live at least
  // until then.
  std::string fps, content, save, input, seconds, frames, screenshot, seed, record, replay,
      renderScale;
  std::vector<std::string> store;

  CLI::App app(kDescription, "fallline");
  app.set_help_flag("-h,--help", "Show this help and exit");
  app.add_flag("--headless", options.headless, "No window and no sound device");
  app.add_option("--fps", fps,
                 fmt::format("Frame rate of the headless clock (default {}; at least {})",
                             options.fps, ProgramOptions::kMinFps))
      ->type_name("N");
  // Checked after parsing: a validator would add its own name to the DIR in the help.
  app.add_option("--content", content, "Content root (default: the bundled content)")
      ->type_name("DIR");
  app.add_option("--save", save,
                 "The store file (default: $XDG_DATA_HOME/fallline/progress.db, else "
                 "~/.local/share/fallline/progress.db)")
      ->type_name("FILE");
  // An option bound to a vector would otherwise take several arguments after one --store;
  // allow_extra_args(false) holds each use to one value, and repeated uses append to the vector.
  app.add_option("--store", store,
                 "Set a store integer (32 bits) before the first scene loads; repeatable")
      ->type_name("KEY=VALUE")
      ->allow_extra_args(false);
  app.add_option("--scene", options.scene,
                 "First scene (default \"Menu\"; the first scene of scenes.json when the "
                 "content has no Menu)")
      ->type_name("NAME");
  app.add_option("--input", input, "Scripted input: a JSON file of timed pointer events")
      ->type_name("FILE");
  app.add_option("--record", record,
                 "Write every frame's input, as it reached the game, to this file")
      ->type_name("FILE");
  auto* replayOption =
      app.add_option("--replay", replay,
                     "Play a recording back frame by frame, from the scene, seed and store it "
                     "began with (refused when the content or the program changed since); "
                     "the run ends with it and keeps no progress")
          ->type_name("FILE");
  app.add_flag("--autopilot", options.autopilot,
               "A built-in player that taps through screens and steers the rider");
  auto* secondsOption =
      app.add_option("--seconds", seconds, "Stop after this much unscaled time, in seconds")
          ->type_name("S");
  auto* framesOption =
      app.add_option("--frames", frames, "Stop after this many frames")->type_name("N");
  // The exclusion works in whichever order the two are given, so StopFrame does not have to choose
  // between them for a parsed command line.
  secondsOption->excludes(framesOption);
  replayOption->excludes("--input")->excludes("--autopilot")->excludes("--store");
  app.add_option("--report", options.report,
                 "On exit write the run report to this file (\"-\": standard output)")
      ->type_name("FILE");
  app.add_option("--screenshot", screenshot, "Write the last rendered frame as PNG")
      ->type_name("FILE");
  app.add_option("--seed", seed, "Seed of the engine's random generator")->type_name("N");
  // Excluding by name looks the option up at once, so this has to wait until --seed has been
  // added.
  replayOption->excludes("--seed");
  app.add_option("--render-scale", renderScale,
                 "Draw the scene at this share of the window's size per axis, from 0.25 to 1 "
                 "(default: follows the frame time, never below 0.7)")
      ->type_name("S");
  app.add_flag("--verbose", options.verbose,
               "Also show the log's information lines on standard error (warnings and errors "
               "always show)");

  // CLI11 skips the first entry as the program name. The other pointers refer to the strings in
  // args, which outlive the parse.
  std::vector<const char*> argv = {"fallline"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // CallForHelp is itself a ParseError, so its handler must come first; otherwise --help would end
  // as a UsageError.
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError& error) {
    throw UsageError(OneLine(error.what()));
  }

  // An empty path in ProgramOptions means the default or none, so an option given with an empty
  // name is refused here instead of passing for one that was left out.
  for (const char* name :
       {"--content", "--save", "--input", "--report", "--screenshot", "--record", "--replay"}) {
    if (app.count(name) > 0 && app.get_option(name)->as<std::string>().empty())
      throw UsageError(fmt::format("{}: the file name is empty", name));
  }
  // With an error code is_directory returns false instead of throwing, so a folder that cannot be
  // examined gets the same one-line message.
  std::error_code error;
  if (!content.empty() && !std::filesystem::is_directory(content, error))
    throw UsageError(fmt::format("--content: no such folder: {}", content));
  // The screenshot is written after the whole run: a folder that is not there fails now.
  if (const std::filesystem::path folder = std::filesystem::path(screenshot).parent_path();
      !screenshot.empty() && !folder.empty() && !std::filesystem::is_directory(folder, error))
    throw UsageError(fmt::format("--screenshot: no such folder: {}", folder.string()));
  options.content = content;
  options.save = save;
  options.input = input;
  options.screenshot = screenshot;
  options.record = record;
  options.replay = replay;
  // The scene has a default, so only the count tells a given "Menu" from the untouched one.
  options.sceneGiven = app.count("--scene") > 0;
  if (options.sceneGiven && options.scene.empty()) throw UsageError("--scene: the name is empty");
  // The count is tested, not the string, so that an empty value reaches ParseWhole and is refused.
  // The upper bound also keeps the cast to int from losing anything.
  if (app.count("--fps") > 0) {
    options.fps = static_cast<int>(
        ParseWhole("--fps", fps, ProgramOptions::kMinFps, ProgramOptions::kMaxFps));
  }
  if (app.count("--seconds") > 0) options.seconds = ParseSeconds("--seconds", seconds);
  if (app.count("--frames") > 0) {
    options.frames = ParseWhole("--frames", frames, 0, std::numeric_limits<uint64_t>::max());
  }
  if (app.count("--seed") > 0) {
    options.seed = ParseWhole("--seed", seed, 0, std::numeric_limits<uint64_t>::max());
  }
  if (app.count("--render-scale") > 0) {
    double number = 0.0;
    // Negated for NaN, as in ParseSeconds; both 0.25 and 1 are accepted.
    if (!ParseDecimal(renderScale, number) || !(number >= 0.25 && number <= 1.0)) {
      throw UsageError(fmt::format("--render-scale: expected a number from 0.25 to 1, got \"{}\"",
                                   renderScale));
    }
    options.renderScale = static_cast<float>(number);
  }
  // Repeated keys are all kept in command-line order; nothing is merged here.
  for (const std::string& entry : store) options.storeValues.push_back(ParseStoreValue(entry));
  return options;
}

}  // namespace engine
