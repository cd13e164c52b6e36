/*
 * Creation hooks the rider's events to the game controller, loads the tasks and freezes time. The
 * first press releases time and shows the task lines, and a finish or death changes the state and
 * drops the touch listeners. After each frame the camera takes the rider's angle, then updates its
 * position. Everything is reached through gameManager, whose managers and player must be set
 * before OnCreate.
 */
#include "game/core/managers/RaceWiring.h"

#include "engine/core/Engine.h"

namespace Kestrel::Core::Managers {

void RaceWiring::OnCreate() {
  GameManager& game = *gameManager;
  Entities::Player& rider = *game.player;
  rider.onPickupCheckpoint.Subscribe(&game, &GameManager::AddCheckpoint);
  rider.onJump.Subscribe(&game, &GameManager::AddJumpStats);
  rider.onJumpFinished.Subscribe(&game, &GameManager::ResetJumpStats);
  rider.onPreFinishAction.Subscribe(&game, &GameManager::FinishingGame);
  // Until the attempt flow exists: a finish or a death ends the race where it stands.
  rider.onFinishAction.Subscribe(this, [this] { EndRace(GameManager::State::Finished); });
  rider.onDeathAction.Subscribe(this, [this] { EndRace(GameManager::State::Lost); });

  LevelManager& levels = *game.levelManager;
  levels.Init();
  // Completed progress goes into this local list before GetTasks copies it; in the other order the
  // lines would be set up without it.
  std::vector<Data::LevelTask> tasks = levels.GetTasksCopy();
  levels.LoadCompletedTasks(tasks);
  game.taskManager->GetTasks(tasks);
  game.taskManager->Hide();
  game.SetupCacheLimits();
  engine().time().SetTimeScale(0.0f);

  TouchInputManager& touch = *game.touchManager;
  touch.onPointerDown.Subscribe(&rider, &Entities::Player::ResetAngle);
  touch.onPointerDown.Subscribe(this, &RaceWiring::StartRace);
  touch.onDragFloat.Subscribe(&rider, &Entities::Player::ChangeAngle);
}

void RaceWiring::StartRace() {
  engine().time().SetTimeScale(1.0f);
  // Makes the start happen once: otherwise each later press would set the time scale and state
  // again.
  gameManager->touchManager->onPointerDown.Unsubscribe(this, &RaceWiring::StartRace);
  gameManager->taskManager->Show();
  gameManager->ChangeState(GameManager::State::Normal);
}

void RaceWiring::EndRace(GameManager::State state) {
  gameManager->ChangeState(state);
  TouchInputManager& touch = *gameManager->touchManager;
  // Clear also removes the rider's own steering listeners, so touches no longer turn the rider.
  touch.onPointerDown.Clear();
  touch.onDragFloat.Clear();
}

void RaceWiring::OnAfterFrame() {
  GameManager& game = *gameManager;
  CameraManager& camera = *game.cameraManager;
  camera.SetDirectionAngle(game.player->angle());
  camera.UpdateCameraPosition();
}

void RaceWiring::OnDestroy() {
  GameManager* game = gameManager.get();
  // At teardown either reference may already be empty.
  if (!game) return;
  if (TouchInputManager* touch = game->touchManager.get()) {
    touch->onPointerDown.Clear();
    touch->onDragFloat.Clear();
  }
}

}  // namespace Kestrel::Core::Managers
