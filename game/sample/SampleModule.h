#pragma once

namespace engine {
class Engine;
class TypeRegistry;
}  // namespace engine

namespace fallline::sample {

// The sample's types and its "game" report section ({"sample": {...}} while a
// SampleDirector is in the scene).
void RegisterSampleModule(engine::Engine& engine, engine::TypeRegistry& types);
// The sample's content types alone (RegisterSampleModule adds them too).
void RegisterSampleTypes(engine::TypeRegistry& types);

}  // namespace fallline::sample
