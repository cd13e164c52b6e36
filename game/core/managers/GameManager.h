#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "game/core/data/CameraData.h"
#include "game/core/data/GameData.h"
#include "game/core/data/TaskData.h"
#include "game/core/entities/Player.h"
#include "game/core/managers/CameraManager.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/managers/TaskManager.h"
#include "game/core/managers/TouchInputManager.h"
#include "game/core/ui/UIManager.h"

namespace Kestrel::Core::Managers {

class RunRecorder;

// The controller of the game scene. It wires the rider's callbacks at creation, prepares
// an attempt (level, tasks, start screen, controls), starts the race on the first touch,
// keeps the camera, the speed read-out and the checkpoint pointers up to date after every
// frame, and hands the results to the finish screen and the progress store at the finish.
// Its state machine drives the camera rig; while the race runs it keeps the race clock
// and turns the rider's flights and pickups into task increases.
//
// Its code is spread over two files:
//   GameManager.cpp       content fields, creation, the attempt flow, the state machine,
//                         the race clock and the after-frame updates
//   LevelTransitions.cpp  rebuilding the level after a death, reloading, the next level,
//                         going to the menu and wiping progress
class GameManager : public engine::Component {
  FALLLINE_COMPONENT(GameManager)

 public:
  // Stored and compared as numbers: Finished is 3 and Finishing 4, not the order of play.
  enum class State : uint8_t {
    None = 0,
    Start = 1,
    Normal = 2,
    Finished = 3,
    Finishing = 4,
    Lost = 5,
    Reset = 6,
  };

  // Content (all required).
  engine::Ref<TouchInputManager> touchManager;
  engine::Ref<UI::UIManager> uiManager;
  engine::Ref<LevelManager> levelManager;
  engine::Ref<CameraManager> cameraManager;
  engine::Ref<TaskManager> taskManager;
  engine::Ref<Entities::Player> player;
  Data::GameData* mainData = nullptr;
  Data::CameraData* cameraData = nullptr;
  Data::TaskData* taskData = nullptr;

  State state() const { return _state; }
  float raceTime() const { return _raceTime; }
  bool isDead() const { return _isDead; }

  // Enters `state` and runs its entry action; entering the current state does nothing.
  void ChangeState(State state);

  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
  void OnDestroy() override;

  // Leaving an attempt: the rebuild after a death (delayed, by name), a reload of the game
  // scene, the next level, the menu, and wiping the stored progress. The last four are for
  // the content's buttons.
  void ResetLevel();
  void ReloadLevel();
  void NextLevel();
  void ReturnToMenu();
  void ResetData();
  // A reload after the death delay instead of a rebuild in place; for the content to use.
  void SetReloadLevel();

  // The pause menu and the retry, for the content's buttons. A pause holds the race (time
  // scale 0) until Resume; losing the window's focus pauses a race by itself. Retry
  // rebuilds the level in place behind a quick shade, from the race, the pause menu or the
  // finish screen; abandoning a race counts a failed attempt, retrying a finished one not.
  void Pause();
  void Resume();
  void RetryLevel();
  bool isPaused() const { return isPaused_; }
  // The race runs and may be paused: started, not over, nobody dead, nothing loading.
  bool CanPause() const;

  // The first level teaches steering once: a hint from the first touch until the board
  // turns, remembered under kSteerHintKey.
  static constexpr std::string_view kSteerHintKey = "hintsteershown";
  static constexpr float kSteerHintAngle = 3.0f;  // degrees of board turn that count as steering

  // The rider's callbacks.
  void SetupCacheLimits();
  void AddCheckpoint();
  void AddJumpStats(float distance);
  void ResetJumpStats();
  void FinishingGame();

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<GameManager>& t) {
    t.Field("touchManager", &GameManager::touchManager)
        .Field("uiManager", &GameManager::uiManager)
        .Field("levelManager", &GameManager::levelManager)
        .Field("cameraManager", &GameManager::cameraManager)
        .Field("taskManager", &GameManager::taskManager)
        .Field("player", &GameManager::player)
        .Field("mainData", &GameManager::mainData)
        .Field("cameraData", &GameManager::cameraData)
        .Field("taskData", &GameManager::taskData)
        .Operation("ResetLevel", &GameManager::ResetLevel)
        .Operation("ReloadLevel", &GameManager::ReloadLevel)
        .Operation("NextLevel", &GameManager::NextLevel)
        .Operation("ReturnToMenu", &GameManager::ReturnToMenu)
        .Operation("ResetData", &GameManager::ResetData)
        .Operation("SetReloadLevel", &GameManager::SetReloadLevel)
        .Operation("Pause", &GameManager::Pause)
        .Operation("Resume", &GameManager::Resume)
        .Operation("RetryLevel", &GameManager::RetryLevel);
  }

 private:
  // The attempt flow.
  void Init(bool isRestart);
  engine::Routine ActivateControls(bool isRestart);
  void StartGame();
  void FinishGame();
  void ClearTouchManagerEvents();

  // Level transitions.
  void SetResetLevel();
  engine::Routine Reset(float delay);
  // The level's objects and the rider back to the start, a fresh attempt set up, the
  // camera's opening move; the end of `Reset` and of a retry.
  void RebuildAttempt();
  engine::Routine Retry(float slide);
  // Once per frame: pauses when the window has lost its focus, shows the pause button
  // while a pause is possible.
  void UpdatePause();
  void UpdateSteerHint();
  void ResetCurrentLevel(engine::SceneObject& level);
  engine::Routine Restart(float delay);
  engine::Routine GoToMenu(float delay);
  // Marks the death, stops the race and shows the red screen; false when a reset is already
  // pending.
  bool HandleDeath();

  RunRecorder* runRecorder_ = nullptr;  // the game module's; none in some tests
  bool _isDead = false;
  bool _isLoading = false;
  bool isReloading_ = false;  // a scene change is on its way: a second request does nothing
  bool isPaused_ = false;
  bool hadFocus_ = true;  // the window's focus at the last frame
  float _isFinishingY = 0.0f;
  float _raceTime = 0.0f;           // seconds, counted in physics steps
  float _jumpDistanceLimit = 0.0f;  // world units a jump must cover to count
  float _jumpDistanceCache = 0.0f;  // still to cover in this jump; 0 once it counts
  float _jumpAirTimeLimit = 0.0f;   // seconds a jump must last to count
  float _jumpAirTimeCache = 0.0f;   // still to go in this jump; 0 once it counts
  State _state = State::None;
};

engine::EnumInfo DescribeEnum(GameManager::State*);
const char* ToString(GameManager::State state);

}  // namespace Kestrel::Core::Managers
