#pragma once

// Everything a PhysicsSystem owns. Internal to engine/physics.

#include "engine/physics/detail/ContactLedger.h"
#include "engine/physics/detail/World2D.h"
#include "engine/physics/detail/World3D.h"

namespace engine::physics_detail {

struct Worlds {
  explicit Worlds(Engine& engine) : world3(engine, ledger), world2(engine, ledger) {}

  ContactLedger ledger;  // both worlds' events, in one order
  World3D world3;
  World2D world2;
};

}  // namespace engine::physics_detail
