#pragma once

#include "engine/core/Component.h"
#include "game/core/managers/GameManager.h"

namespace Kestrel::Core::Managers {

// Stands in for the game controller's attempt flow until it exists: loads the level and
// its tasks, binds the rider's callbacks and the touch input, starts the race at the first
// touch, and keeps the camera on the rider after every frame.
class RaceWiring : public engine::Component {
  FALLLINE_COMPONENT(RaceWiring)

 public:
  engine::Ref<GameManager> gameManager;

  void OnCreate() override;
  void OnAfterFrame() override;
  void OnDestroy() override;

  std::string CheckContent() const override {
    return gameManager ? "" : "RaceWiring needs gameManager";
  }

  static void Describe(engine::TypeBuilder<RaceWiring>& t) {
    t.Field("gameManager", &RaceWiring::gameManager);
  }

 private:
  void StartRace();
  void EndRace(GameManager::State state);
};

}  // namespace Kestrel::Core::Managers
