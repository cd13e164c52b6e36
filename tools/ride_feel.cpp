// ride_feel: runs the program with the given arguments (headless is added) and says how the
// ride felt: airborne steps, jumps and landings, spray drop-outs, the rider's height on the
// snow, ridge crossings and launches, and where the rider ended. --trace writes every
// physics step as CSV.

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "game/GameProgram.h"
#include "tools/RideTrace.h"

// Takes its own options off the command line, passes the rest to the game program, and wraps that
// program in a trace that gathers figures during the run. The summary and steps are read only
// after the run has ended with status 0. Bad options return 2, and a failed run returns the
// program's own status with no report.
int main(int argc, char** argv) {
  CLI::App app{"Runs the game headless and measures how the ride felt"};
  bool bare = false;
  std::string tracePath;
  app.add_flag("--bare", bare, "take every course object but the slope away");
  app.add_option("--trace", tracePath, "write every physics step as CSV");
  // Without this, CLI11 would reject options it does not know, such as --autopilot, as a parse
  // error.
  app.allow_extras();
  app.footer("Other arguments go to the program, e.g. --scene \"Test Level\" --autopilot");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so it is caught first; otherwise --help would end as an
    // error with status 2.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "ride_feel: " << e.what() << '\n';
    return 2;
  }
  std::vector<std::string> args = {"--headless"};
  for (const std::string& extra : app.remaining()) args.push_back(extra);

  fallline::tools::RideTrace trace({bare, !tracePath.empty()});
  const engine::Program program = trace.Instrument(fallline::GameProgram());
  // The program's output is held back so that stdout carries just the report; the error text is
  // shown if the run fails.
  std::ostringstream out;
  std::ostringstream err;
  const int status = engine::RunProgram(args, program, out, err);
  if (status != 0) {
    std::cerr << err.str();
    return status;
  }
  const auto& s = trace.summary();
  // With no racing steps the share prints as 0.0 instead of dividing by zero; 50 airborne of 200
  // gives 25.0 %. Heights of 0.0120 and 0.0150 give a spread of 3.0 mm.
  std::cout << fmt::format(
      "racing steps {}  airborne {} ({:.1f} %)  jumps {}  landings {}  first jump at {:.2f} s\n"
      "height on the snow {:.4f} to {:.4f} (spread {:.1f} mm)\n"
      "frames on the snow {}  with a spray at 0: {}\n"
      "ridge crossings at speed {}  launched {}\n",
      s.racingSteps, s.airborneSteps,
      s.racingSteps > 0 ? 100.0 * static_cast<double>(s.airborneSteps) / s.racingSteps : 0.0,
      s.jumps, s.landings, s.firstJumpTime, s.minHeight, s.maxHeight,
      1000.0 * (s.maxHeight - s.minHeight), s.racingFrames, s.sprayDropFrames, s.ridgeCrossings,
      s.ridgeLaunches);
  // Calling back() on an empty vector is undefined, so the end line is left out when no steps were
  // kept.
  if (!trace.steps().empty()) {
    const auto& last = trace.steps().back();
    std::cout << fmt::format("end ({:.3f}, {:.3f}, {:.4f})\n", last.position.x, last.position.y,
                             last.position.z);
  }
  if (!tracePath.empty()) {
    std::ofstream csv(tracePath);
    csv << "time,x,y,z,vx,vy,vz,airborne,racing\n";
    for (const auto& step : trace.steps())
      csv << fmt::format("{:.2f},{:.4f},{:.4f},{:.5f},{:.4f},{:.4f},{:.5f},{},{}\n", step.time,
                         step.position.x, step.position.y, step.position.z, step.velocity.x,
                         step.velocity.y, step.velocity.z, step.airborne ? 1 : 0,
                         step.racing ? 1 : 0);
  }
  return 0;
}
