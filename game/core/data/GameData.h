#pragma once

#include "engine/core/Asset.h"

namespace Kestrel::Core::Data {

// General tuning of the game.
class GameData : public engine::Asset {
  FALLLINE_ASSET(GameData)

 public:
  // Length of the reset after a death; also the menu's shade slide and scene-load wait.
  float levelResetTime = 0.0f;  // seconds
  // Time scale while the player speeds up the finish screen's tally.
  float finishAnimationSpeedMult = 0.0f;

  static void Describe(engine::TypeBuilder<GameData>& t) {
    t.Field("levelResetTime", &GameData::levelResetTime)
        .Range(0, 3600)
        .Field("finishAnimationSpeedMult", &GameData::finishAnimationSpeedMult)
        .Range(0, 100);
  }
};

}  // namespace Kestrel::Core::Data
