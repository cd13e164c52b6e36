// check_levels: rides every level of the pack with the autopilot, headless and in-process,
// and prints one line per level and a summary. Exits 0 when every level was finished, 1 when
// one was not, 2 for bad usage, an unreadable pack or content the program refuses.
// With --no-steer the rider only gets the tap that starts the race; then it exits 0 when no
// level was finished that way (each one needs steering) and 1 when one was.

#include <unistd.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/app/App.h"
#include "game/GameProgram.h"
#include "game/autopilot/Autopilot.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kPackFile = "assets/levels/First Tracks.json";
// Kept as text because it goes straight into the argument list that CheckLevel builds.
constexpr const char* kSeconds = "180";  // simulated seconds each level may take

// One level's row of the output. The defaults stand for a run that told nothing: ReadReport
// overwrites a field when the report has a usable value for it, so "-" reaches the printed line
// for whatever is absent.
struct LevelResult {
  bool finished = false;
  bool badContent = false;  // the program refused the content: no level can be ridden
  std::string reason;       // why it was not finished
  std::string race = "-";   // seconds, or "-" without a game section
  std::string checkpoints = "-";
  std::string tasks = "-";  // completed/total
  int64_t crashes = 0;
  std::string clearance = "-";  // world units to the nearest hazard's edge, at the closest
};

// The level count of the pack, or an error message.
std::optional<size_t> ReadLevelCount(const fs::path& content, std::string& error) {
  const fs::path pack = content / kPackFile;
  std::ifstream in(pack);
  if (!in) {
    error = fmt::format("cannot read the level pack {}", pack.string());
    return std::nullopt;
  }
  // With exceptions off, malformed text comes back as a discarded value, so the check below turns
  // bad JSON and a wrong shape into the same message.
  const json data = json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (data.is_discarded() || !data.is_object() || !data.contains("levels") ||
      !data["levels"].is_array()) {
    error = fmt::format("{}: no \"levels\" array", pack.string());
    return std::nullopt;
  }
  return data["levels"].size();
}

// "A-B" or "N", 1-based and inclusive.
bool ParseRange(const std::string& text, size_t& first, size_t& last) {
  // The text is cut at the first dash: "3-5" gives 3 and 5, "7" gives 7 for both. Bounds and order
  // are left to the caller, and first and last may already be overwritten when this returns false.
  const size_t dash = text.find('-');
  try {
    size_t used = 0;
    const std::string a = text.substr(0, dash);
    first = std::stoul(a, &used);
    // stoul stops at the first character that is no digit, so "3x" would pass as 3 without
    // comparing the length it used.
    if (used != a.size()) return false;
    if (dash == std::string::npos) {
      last = first;
      return true;
    }
    const std::string b = text.substr(dash + 1);
    last = std::stoul(b, &used);
    // stoul accepts a sign and wraps a negative number to a huge one, so the second dash of "3--5"
    // has to be refused here.
    return used == b.size() && !b.empty() && b[0] != '-' && b[0] != '+';
  } catch (const std::exception&) {
    // stoul throws when there are no digits, as in "-5" or "5-", and when the number does not fit;
    // both count as a bad range.
    return false;
  }
}

// Without a newline, find gives npos and the whole text is returned; empty text stays empty.
std::string FirstLine(const std::string& text) {
  const size_t end = text.find('\n');
  return text.substr(0, end);
}

// Besides the database itself, this removes the side files SQLite may leave next to it. A file
// that is not there is no error, and other failures are ignored.
void RemoveStore(const fs::path& save) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    fs::remove(fs::path(save.string() + suffix), ignored);
}

// Turns the JSON report of a run that exited with 0 into a result. The autopilot section gives the
// verdict, the game section the figures, and the level check at the end can still overturn the
// verdict. The index is 0-based.
LevelResult ReadReport(const std::string& report, size_t index) {
  LevelResult result;
  const json data = json::parse(report, nullptr, /*allow_exceptions=*/false);
  if (data.is_discarded() || !data.is_object()) {
    result.reason = "the run wrote no readable report";
    return result;
  }
  // A report without this section gets an empty object, which leaves finished false and ends in
  // the fallback reason below.
  const json pilot = data.value("autopilot", json::object());
  result.finished = pilot.is_object() && pilot.value("finished", false);
  if (pilot.is_object()) {
    result.crashes = pilot.value("crashes", int64_t{0});
    result.reason = pilot.value("reason", std::string());
    if (pilot.contains("clearance") && pilot["clearance"].is_number())
      result.clearance = fmt::format("{:.2f}", pilot["clearance"].get<double>());
    // A run cut short mid-ride still says what stopped it before.
    const std::string lastCrash = pilot.value("lastCrash", std::string());
    // The last crash is added when it says something new; a ride that ended by that very crash
    // would otherwise name it twice.
    if (!result.reason.empty() && !lastCrash.empty() && lastCrash != result.reason)
      result.reason += fmt::format(" (last crash: {})", lastCrash);
  }
  if (!result.finished && result.reason.empty())
    result.reason = "the report has no autopilot result";

  const json game = data.value("game", json::object());
  if (!game.is_object()) return result;
  if (game.contains("raceTime") && game["raceTime"].is_number())
    result.race = fmt::format("{:.2f} s", game["raceTime"].get<double>());
  if (game.contains("tasks") && game["tasks"].is_array()) {
    // Entries that are not objects are skipped in the count of completed tasks but still belong to
    // the total: two completed out of three entries reads "2/3".
    size_t done = 0;
    for (const json& task : game["tasks"]) {
      if (!task.is_object()) continue;
      if (task.value("isCompleted", false)) ++done;
      if (task.value("taskType", std::string()) == "CollectCheckpoints" && task.contains("value") &&
          task["value"].is_number())
        result.checkpoints = fmt::format("{}", task["value"].get<double>());
    }
    result.tasks = fmt::format("{}/{}", done, game["tasks"].size());
  }
  // The store counter wraps into the list: a different index means another level was ridden.
  if (game.contains("levelIndex") && game["levelIndex"].is_number_integer() &&
      game["levelIndex"].get<int64_t>() != static_cast<int64_t>(index)) {
    // This overrides a finish, since finishing another level proves nothing about this one. The
    // message counts from 1 like the printed lines, so a levelIndex of 5 is shown as level 6.
    result.finished = false;
    result.reason =
        fmt::format("the run rode level {} instead", game["levelIndex"].get<int64_t>() + 1);
  }
  return result;
}

// Writes a level's run report as DIR/level-N.json; false when it cannot.
bool WriteReport(const fs::path& dir, size_t index, const std::string& report) {
  std::ofstream out(dir / fmt::format("level-{}.json", index + 1), std::ios::binary);
  out << report;
  // Flushing before the test brings out write errors that would otherwise stay hidden in the
  // buffer. A file that could not be opened also ends up false here.
  return static_cast<bool>(out.flush());
}

// Rides one level by running the whole program in-process with a command line of its own. The
// report goes to standard output ("-"), which is captured in a string and handed to ReadReport.
// The index is 0-based; file names use index + 1.
LevelResult CheckLevel(const engine::Program& program, const fs::path& content, size_t index,
                       int fps, const std::string& screenshot, const fs::path& reports) {
  // A fresh store per level so no progress of another run leaks in.
  const fs::path save = fs::temp_directory_path() /
                        fmt::format("fallline-check-levels-{}-{}.db", ::getpid(), index + 1);
  // A process id can come round again, so a store left by an earlier process may already have this
  // name.
  RemoveStore(save);
  std::vector<std::string> args = {
      "--headless",  "--content", content.string(), "--save",
      save.string(), "--scene",   "Test Level",     "--autopilot",
      "--seconds",   kSeconds,    "--store",        fmt::format("currentlevel={}", index),
      "--report",    "-",         "--fps",          std::to_string(fps)};
  if (!screenshot.empty()) {
    args.push_back("--screenshot");
    args.push_back(screenshot);
  }
  std::ostringstream out;
  std::ostringstream err;
  // Stays 1 if RunProgram throws, so an exception is handled below as a failed run with its text
  // as the reason.
  int status = 1;
  try {
    status = engine::RunProgram(args, program, out, err);
  } catch (const std::exception& e) {
    err << "exception: " << e.what() << '\n';
  }
  // Reached after an exception too, because the catch above swallows it, so no store is left
  // behind by a throwing run.
  RemoveStore(save);
  // The report is written before the status is looked at, so a failed run leaves whatever it had
  // put out. A report that cannot be written gives a message but changes neither the verdict nor
  // the exit status.
  if (!reports.empty() && !WriteReport(reports, index, out.str()))
    std::cerr << fmt::format("check_levels: cannot write a report into {}\n", reports.string());

  if (status != 0) {
    LevelResult result;
    const std::string line = FirstLine(err.str());
    result.reason = line.empty() ? fmt::format("the run failed (exit {})", status)
                                 : fmt::format("the run failed (exit {}): {}", status, line);
    // Exit 2 is bad content (or a bad option), the same for every level: its line says it all.
    if (status == 2 && !line.empty()) {
      result.badContent = true;
      result.reason = line;
    }
    return result;
  }
  return ReadReport(out.str(), index);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Rides every level of the pack with the autopilot and says which were finished"};
  std::string contentOption = FALLLINE_CONTENT_DIR;
  std::string levelsOption;
  app.add_option("--content", contentOption, "the content root")->capture_default_str();
  app.add_option("--levels", levelsOption, "the levels to check, 1-based: N or A-B");
  int fpsOption = 60;
  app.add_option("--fps", fpsOption, "frames a second of the headless runs")
      ->capture_default_str()
      ->check(CLI::Range(3, 1000));
  bool noSteerOption = false;
  app.add_flag("--no-steer", noSteerOption,
               "only tap to start, never drag: passes when no level is finished that way");
  std::string screenshotOption;
  app.add_option("--screenshot", screenshotOption,
                 "write the last frame of the run as PNG (one level only)");
  std::string reportsOption;
  app.add_option("--reports", reportsOption,
                 "write each level's run report into this existing folder as level-N.json");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so it must be caught first; otherwise --help would end
    // as bad usage with status 2.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "check_levels: " << e.what() << '\n';
    return 2;
  }

  std::error_code ec;
  const fs::path content = fs::absolute(contentOption, ec);
  std::string error;
  // If the path could not be made absolute, the pack is not read and error stays empty, which is
  // why the message below chooses between ec and error.
  const std::optional<size_t> count = ec ? std::nullopt : ReadLevelCount(content, error);
  if (!count) {
    std::cerr << "check_levels: " << (ec ? ec.message() : error) << '\n';
    return 2;
  }
  // Without this check the loop would run zero times and an empty pack would pass as "0 of 0" with
  // status 0.
  if (*count == 0) {
    std::cerr << "check_levels: the pack lists no levels\n";
    return 2;
  }
  size_t first = 1;
  size_t last = *count;
  // ParseRange runs first, so the bounds are compared after a successful parse. With 20 levels,
  // "0", "5-3" and "18-21" are all refused.
  if (!levelsOption.empty() &&
      (!ParseRange(levelsOption, first, last) || first < 1 || first > last || last > *count)) {
    std::cerr << fmt::format("check_levels: --levels {}: expected N or A-B within 1-{}\n",
                             levelsOption, *count);
    return 2;
  }

  // Every run is given the same screenshot path, so several levels would compete for one file. A
  // pack with a single level passes without --levels.
  if (!screenshotOption.empty() && first != last) {
    std::cerr << "check_levels: --screenshot needs a single level (--levels N)\n";
    return 2;
  }

  if (!reportsOption.empty() && !fs::is_directory(reportsOption)) {
    std::cerr << fmt::format("check_levels: --reports {}: not a folder\n", reportsOption);
    return 2;
  }

  engine::Program program = fallline::GameProgram();
  if (noSteerOption)
    program.autopilot = [](engine::Engine& engine) {
      fallline::Autopilot::Start(engine, fallline::Autopilot::Style::NoSteer);
    };
  std::vector<size_t> failed;
  // Numbers count from 1 here and in the output; CheckLevel takes the index from 0.
  for (size_t number = first; number <= last; ++number) {
    const LevelResult result =
        CheckLevel(program, content, number - 1, fpsOption, screenshotOption, reportsOption);
    // Every further level would be refused the same way, so the check stops here without a
    // summary.
    if (result.badContent) {
      std::cerr << "check_levels: " << result.reason << '\n';
      return 2;
    }
    std::string verdict;
    if (noSteerOption)
      verdict = result.finished ? "finished WITHOUT steering"
                                : fmt::format("needs steering: {}", result.reason);
    else
      verdict = result.finished ? "finished" : fmt::format("NOT finished: {}", result.reason);
    std::cout
        << fmt::format(
               "level {:2}  {}  race {}  checkpoints {}  tasks {}  crashes {}  clearance {}\n",
               number, verdict, result.race, result.checkpoints, result.tasks, result.crashes,
               result.clearance)
        << std::flush;
    // The two modes want opposite outcomes, and equality covers both: when steering, an unfinished
    // level (false == false) fails; with --no-steer, a finished one (true == true) does.
    if (result.finished == noSteerOption) failed.push_back(number);
  }

  // Both ends are included: 3-5 is 5 - 3 + 1 = 3 levels.
  const size_t checked = last - first + 1;
  std::string summary;
  if (noSteerOption) {
    summary = fmt::format("{} of {} levels need steering at {} fps", checked - failed.size(),
                          checked, fpsOption);
    if (!failed.empty()) summary += "; finished without steering:";
  } else {
    summary = fmt::format("{} of {} levels finished at {} fps", checked - failed.size(), checked,
                          fpsOption);
    if (!failed.empty()) summary += "; not finished:";
  }
  // Completes the list opened by the colon above; with no failures it adds nothing.
  for (const size_t number : failed) summary += fmt::format(" {}", number);
  std::cout << summary << '\n';
  return failed.empty() ? 0 : 1;
}
