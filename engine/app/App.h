#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

class Engine;
class TypeRegistry;

// One module of the program: adds its systems to the engine and its content-facing types
// (and file loaders) to the registry. Modules run in list order, once the store is open
// (engine.store()) and before the content loads; the --store values are set after them,
// just before the first scene loads.
using ModuleSetup = std::function<void(Engine& engine, TypeRegistry& types)>;
using ProgramModules = std::vector<ModuleSetup>;

// What a program built on the engine brings to the command line driver.
struct Program {
  ProgramModules modules;
  // Every content-facing type the modules add, registered before anything else so that the
  // content loads on another thread while the window opens. When given, the registry is
  // sealed after them: a module may add these again, and no other.
  std::vector<std::function<void(TypeRegistry& types)>> contentTypes;
  // The content root used when neither --content nor a content/ folder beside the
  // executable (or one level up) gives one.
  std::filesystem::path bundledContent;
  // Starts the built-in player once the first scene has loaded; --autopilot is refused
  // while it is empty.
  std::function<void(Engine& engine)> autopilot;
};

// The program: parses the command line, runs the engine and writes the report. Returns the
// exit status: 0 after a run (and for --help), 2 for a bad option, input script or content
// (one line on `err` says what), 1 when the run itself fails. `args` are the arguments
// after the program name.
int RunProgram(const std::vector<std::string>& args, const Program& program, std::ostream& out,
               std::ostream& err);
// The same with main's arguments and the standard streams.
int RunProgram(int argc, char** argv, const Program& program);

}  // namespace engine
