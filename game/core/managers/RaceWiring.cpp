#include "game/core/managers/RaceWiring.h"

#include "engine/core/Engine.h"

namespace Kestrel::Core::Managers {

void RaceWiring::OnCreate() {
  if (LevelManager* levels = levelManager.get()) levels->Init();
  engine().time().SetTimeScale(0.0f);
  TouchInputManager& touch = *touchManager;
  Entities::Player& rider = *player;
  touch.onPointerDown.Subscribe(&rider, &Entities::Player::ResetAngle);
  touch.onPointerDown.Subscribe(this, &RaceWiring::StartRace);
  touch.onDragFloat.Subscribe(&rider, &Entities::Player::ChangeAngle);
}

void RaceWiring::OnDestroy() {
  if (TouchInputManager* touch = touchManager.get()) {
    touch->onPointerDown.Clear();
    touch->onDragFloat.Clear();
  }
}

void RaceWiring::StartRace() {
  if (started_) return;
  started_ = true;
  engine().time().SetTimeScale(1.0f);
}

}  // namespace Kestrel::Core::Managers
