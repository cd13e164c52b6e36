#pragma once

#include <memory>

#include "engine/app/Presentation.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"

namespace fallline::fuzz {

// The engine, store and type registry of a headless run of the fallline program: every
// content type and file loader the program registers, with its systems added in the same
// order. Members go in reverse order, as in a run: presentation, engine, store, registry.
struct ProgramTypes {
  ProgramTypes();

  engine::TypeRegistry types;
  std::unique_ptr<engine::Store> store;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::Presentation> presentation;
};

}  // namespace fallline::fuzz
