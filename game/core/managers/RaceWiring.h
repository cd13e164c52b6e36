#pragma once

#include "engine/core/Component.h"
#include "game/core/entities/Player.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/managers/TouchInputManager.h"

namespace Kestrel::Core::Managers {

// Stands in for the game controller until it exists: loads the level, binds the touch
// input to the rider's steering and lifts the time freeze at the first touch.
class RaceWiring : public engine::Component {
  FALLLINE_COMPONENT(RaceWiring)

 public:
  engine::Ref<TouchInputManager> touchManager;
  engine::Ref<LevelManager> levelManager;
  engine::Ref<Entities::Player> player;

  void OnCreate() override;
  void OnDestroy() override;

  std::string CheckContent() const override {
    if (!touchManager || !player) return "RaceWiring needs touchManager and player";
    return {};
  }

  static void Describe(engine::TypeBuilder<RaceWiring>& t) {
    t.Field("touchManager", &RaceWiring::touchManager)
        .Field("levelManager", &RaceWiring::levelManager)
        .Field("player", &RaceWiring::player);
  }

 private:
  void StartRace();
  bool started_ = false;
};

}  // namespace Kestrel::Core::Managers
