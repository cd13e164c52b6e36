#pragma once

namespace engine {
class Engine;
class TypeRegistry;
}  // namespace engine

namespace fallline {

// The game's content types, its service stand-ins and its parts of the run report: "game"
// while the game scene runs, and the analytics events sent so far.
void RegisterGameModule(engine::Engine& engine, engine::TypeRegistry& types);
// The content types alone (RegisterGameModule adds them too).
void RegisterGameTypes(engine::TypeRegistry& types);

}  // namespace fallline
