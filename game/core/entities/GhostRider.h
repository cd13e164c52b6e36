#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "game/core/data/BestRun.h"
#include "game/core/managers/GameManager.h"

namespace Kestrel::Core::Entities {

class Player;

// The level's best run, ridden beside the player by a translucent copy of the rider's
// model. It follows the path the best run recorded (a position and a board angle per
// physics step, from the first touch), so it costs no second simulation, and it has no
// collider: it passes through everything and changes nothing in the game. It waits at the
// start with the rider, sets off with the first touch and is gone once its run is over.
// The store's kSettingKey at 0 turns it off.
//   {"type": "GhostRider", "gameManager": "Game", "player": "Rider",
//    "material": "materials/ghost.json"}
class GhostRider : public engine::Component {
  FALLLINE_COMPONENT(GhostRider)

 public:
  static constexpr std::string_view kSettingKey = "settings.ghost";  // 0: no ghost; missing: shown

  engine::Ref<Managers::GameManager> gameManager;  // required
  engine::Ref<Player> player;                      // required: its model is copied
  // A transparent material; the copy keeps each part's colour with this material's alpha.
  engine::Material* material = nullptr;

  bool hasRun() const { return !path_.empty(); }
  bool isShown() const { return model_ && model_->activeSelf(); }
  // Physics steps of the race the ghost has ridden.
  size_t step() const { return steps_; }
  const engine::SceneObject* model() const { return model_; }

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<GhostRider>& t) {
    t.Field("gameManager", &GhostRider::gameManager)
        .Field("player", &GhostRider::player)
        .Field("material", &GhostRider::material);
  }

 private:
  void BuildModel();
  // Takes the level's best run from the store, when the setting lets the ghost ride.
  void LoadRun();

  std::vector<Data::RiderPathSample> path_;
  engine::SceneObject* model_ = nullptr;  // the copy's root; off while no ghost rides
  engine::SceneObject* board_ = nullptr;  // turned by the board angle
  size_t steps_ = 0;
  bool waiting_ = true;  // at the start, before the first touch of an attempt
};

}  // namespace Kestrel::Core::Entities
