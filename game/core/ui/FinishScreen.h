#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/GameData.h"
#include "game/core/data/LevelData.h"
#include "game/core/ui/TaskNotificationText.h"

namespace Kestrel::Core::Managers {
class LevelManager;
class TouchInputManager;
}  // namespace Kestrel::Core::Managers

namespace Kestrel::Core::UI {

// The screen after the finish line: the level number, the race time and the goal rows of
// the start screen. Its replay hands each row the value reached in the race; a row that
// becomes completed is crossed out, recolours the level number and plays a chime a little
// higher than the one before. Every row step saves the completed tasks. A tap speeds the
// replay up; the buttons appear when it is over.
class FinishScreen : public engine::Component {
  FALLLINE_COMPONENT(FinishScreen)

 public:
  // Set by the game controller at the finish.
  engine::Ref<Managers::LevelManager> levelManager;
  engine::Ref<Managers::TouchInputManager> touchInputManager;  // kept, not used here

  // Content.
  std::vector<engine::Ref<TaskNotificationText>> goals;  // row 0 the level goal
  engine::Ref<engine::RichTextLabel> levelText;
  engine::Ref<engine::RichTextLabel> levelBottomText;
  engine::Ref<engine::RichTextLabel> levelTimeText;
  Data::GameData* gameData = nullptr;
  Data::ColorData* colorData = nullptr;
  engine::Ref<engine::Animator> animator;         // has the trigger "FadeOut"
  engine::Ref<engine::Animator> buttonsAnimator;  // enabled once the replay is over
  engine::Ref<engine::AudioSource> audioSource;   // the completion chime
  engine::Ref<engine::SceneObject> packComplete;  // optional; shown after the pack's last level
  engine::Ref<engine::RichTextLabel> bestTimeText;  // optional; the best time and the difference

  // `tasks` is the tracker's own array, kept by reference: the replay marks tasks
  // completed in it and the progress store saves from it.
  void SetGoals(std::vector<Data::LevelTask>& tasks);
  void SetLevelText();
  void SetLevelTime(float time);
  // `raceTime` and the level's best before this race (hundredths of a second; none before
  // the first finish): "new best!" with how much faster, or the best and how much slower.
  void SetBestTime(float raceTime, std::optional<int32_t> previousBest);
  static std::string BestTimeText(int32_t raceTime, std::optional<int32_t> previousBest);
  // Started by the content once the screen has appeared.
  void StartCompletedTasksAnimation();
  void IncreaseValue(int32_t taskIndex);
  void ColorTexts();
  void PlayCompleteSound(float pitch);
  // Raises the time scale for the rest of the replay; once the replay is over it does
  // nothing, since no later reset would bring the time scale back.
  void SpeedUpAnimation();
  void ResetAnimationSpeed();
  void FadeOut();
  // Plays the level's best run back (Managers::RunWatcher); for the screen's button.
  void WatchBestRun();

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<FinishScreen>& t) {
    t.Field("goals", &FinishScreen::goals)
        .Field("levelText", &FinishScreen::levelText)
        .Field("levelBottomText", &FinishScreen::levelBottomText)
        .Field("levelTimeText", &FinishScreen::levelTimeText)
        .Field("gameData", &FinishScreen::gameData)
        .Field("colorData", &FinishScreen::colorData)
        .Field("animator", &FinishScreen::animator)
        .Field("buttonsAnimator", &FinishScreen::buttonsAnimator)
        .Field("audioSource", &FinishScreen::audioSource)
        .Field("packComplete", &FinishScreen::packComplete)
        .Field("bestTimeText", &FinishScreen::bestTimeText)
        .Operation("StartCompletedTasksAnimation", &FinishScreen::StartCompletedTasksAnimation)
        .Operation("SetLevelText", &FinishScreen::SetLevelText)
        .Operation("SetLevelTime", &FinishScreen::SetLevelTime)
        .Operation("ColorTexts", &FinishScreen::ColorTexts)
        .Operation("SpeedUpAnimation", &FinishScreen::SpeedUpAnimation)
        .Operation("ResetAnimationSpeed", &FinishScreen::ResetAnimationSpeed)
        .Operation("FadeOut", &FinishScreen::FadeOut)
        .Operation("WatchBestRun", &FinishScreen::WatchBestRun);
  }

 private:
  engine::Routine ReplayCompletedTasks();

  std::vector<Data::LevelTask>* _tasks = nullptr;  // the tracker's array; null before SetGoals
  bool _replayOver = false;                        // the buttons are up
};

}  // namespace Kestrel::Core::UI
