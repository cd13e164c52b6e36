#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// A bad command line, as the one line to show ("--fps: must be a whole number from 3").
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The program's command line, checked.
struct ProgramOptions {
  // A headless run without --seconds or --frames stops after this much unscaled time, so
  // that it always ends.
  static constexpr double kDefaultSeconds = 10.0;
  // A frame lasts at most 1/3 s (the engine caps longer steps), so slower headless clocks
  // would not advance by exactly 1/fps.
  static constexpr int kMinFps = 3;
  static constexpr int kMaxFps = 100000;

  bool headless = false;
  int fps = 60;                   // frames per second of the headless clock
  std::filesystem::path content;  // empty: the bundled content
  std::filesystem::path save;     // empty: the default store file
  std::vector<std::pair<std::string, int32_t>> storeValues;  // --store KEY=VALUE, in order
  std::string scene = "Menu";
  bool sceneGiven = false;        // --scene was on the command line
  std::filesystem::path input;    // empty: no scripted input
  std::optional<double> seconds;  // unscaled seconds
  std::optional<uint64_t> frames;
  std::string report;            // empty: none; "-": standard output
  std::optional<uint64_t> seed;  // empty: the engine's default seed
  bool autopilot = false;
  bool verbose = false;              // information lines of the log on standard error too
  std::filesystem::path screenshot;  // empty: none
  // The scene's share of the window's size per axis, fixed; empty: dynamic (the default).
  std::optional<float> renderScale;

  // Frames to run before stopping: --frames, --seconds at this frame rate, or the default.
  uint64_t StopFrame() const;
};

// Parses the arguments after the program name. Writes the help to `out` and returns
// nothing for --help; throws UsageError for anything wrong.
std::optional<ProgramOptions> ParseCommandLine(const std::vector<std::string>& args,
                                               std::ostream& out);

}  // namespace engine
