#include "game/core/ui/FinishScreen.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/store/Store.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/data/GameCostants.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/managers/RunWatcher.h"
#include "game/core/ui/GoalRows.h"

namespace Kestrel::Core::UI {

namespace {

using Type = Data::LevelTask::Type;
using Data::GameCostants;

constexpr float kBounceScale = 1.2f;       // peak uniform scale of the level number
constexpr float kBounceHalfTime = 0.125f;  // seconds up, and again down
constexpr float kFirstChimePitch = 1.0f;
constexpr float kChimePitchStep = 0.05f;  // each completion sounds a little higher
constexpr float kCompletionPause = 0.5f;  // seconds of game time after a completed row
constexpr float kResetSpeedDelay = 0.5f;  // seconds of game time after the buttons appear

}  // namespace

std::string FinishScreen::CheckContent() const {
  if (goals.empty() || !levelText || !levelTimeText || !colorData || !gameData || !animator ||
      !buttonsAnimator || !audioSource)
    return "FinishScreen needs goals, levelText, levelTimeText, colorData, gameData, animator, "
           "buttonsAnimator and audioSource";
  return CheckGoalRows("FinishScreen", goals);
}

void FinishScreen::SetGoals(std::vector<Data::LevelTask>& tasks) {
  _tasks = &tasks;
  _replayOver = false;

  // The game controller marks the level completed only after this, so the key tells
  // whether an earlier race finished it.
  const engine::Store* store = engine().store();
  const int32_t levelIndex = levelManager ? levelManager->currentLevelIndex() : 0;
  const bool completedBefore =
      store && store->HasKey(Managers::LevelManager::Key(GameCostants::levelCompleted, levelIndex));
  engine().log().Info("{}", completedBefore);

  // No values yet: the replay hands the race values over row by row.
  SetUpGoalRows(goals, tasks, completedBefore, false);

  engine().log().Info("Color texts at start");
  ColorTexts();
}

void FinishScreen::SetLevelText() {
  // The stored counter runs on past the pack; the number shown is the level's place in it.
  const Managers::LevelManager* levels = levelManager.get();
  const engine::Store* store = engine().store();
  const int32_t counter = store ? store->GetInt(GameCostants::currentLevel, 0) : 0;
  const int32_t shown = levels ? levels->currentLevelIndex() : counter;
  if (levelText) levelText->text = fmt::format("{}", shown + 1);
  const bool lastLevel = levels && levels->currentLevelIndex() == levels->levelCount() - 1;
  if (packComplete) packComplete->SetActive(lastLevel);
}

void FinishScreen::SetLevelTime(float time) {
  if (levelTimeText) levelTimeText->text = fmt::format("{:.2f}", time);
}

std::string FinishScreen::BestTimeText(int32_t raceTime, std::optional<int32_t> previousBest) {
  if (!previousBest) return "new best!";
  // In 64 bits: a stored best may be any 32-bit number.
  const int64_t difference = int64_t{raceTime} - int64_t{*previousBest};
  const int64_t magnitude = difference < 0 ? -difference : difference;
  // A true minus sign, as wide as the plus.
  const std::string signed_ = fmt::format("{}{}.{:02} s", difference < 0 ? "\u2212" : "+",
                                          magnitude / 100, magnitude % 100);
  if (difference < 0) return fmt::format("new best!  {}", signed_);
  return fmt::format("best {}.{:02}  {}", *previousBest / 100, *previousBest % 100, signed_);
}

void FinishScreen::SetBestTime(float raceTime, std::optional<int32_t> previousBest) {
  if (!bestTimeText) return;
  const auto hundredths = static_cast<int32_t>(std::lround(raceTime * 100.0f));
  bestTimeText->text = BestTimeText(hundredths, previousBest);
}

void FinishScreen::WatchBestRun() {
  // Only once the buttons are up: a tap during the tally speeds it up instead.
  if (!_replayOver || !levelManager) return;
  if (auto* watcher = engine().GetSystem<Managers::RunWatcher>())
    watcher->WatchBestRun(levelManager->currentLevelIndex());
}

void FinishScreen::StartCompletedTasksAnimation() {
  StartRoutine(ReplayCompletedTasks());
}

engine::Routine FinishScreen::ReplayCompletedTasks() {
  float pitch = kFirstChimePitch;
  for (size_t i = 0; i < goals.size(); ++i) {
    const auto completed = [this, i] { return goals[i] && goals[i]->isCompleted(); };
    const bool before = completed();
    IncreaseValue(static_cast<int32_t>(i));
    if (before == completed()) continue;  // unchanged rows follow at once
    ColorTexts();
    PlayCompleteSound(pitch);
    pitch += kChimePitchStep;
    // Game time, so a tap's speed-up shortens the pause.
    co_await engine::WaitSeconds(kCompletionPause);
  }
  _replayOver = true;
  // Goals the race did not meet say so, instead of looking like the rest.
  for (const auto& row : goals)
    if (row) row->MarkMissed();
  if (buttonsAnimator) buttonsAnimator->SetEnabled(true);
  CallLater("ResetAnimationSpeed", kResetSpeedDelay);
}

void FinishScreen::IncreaseValue(int32_t taskIndex) {
  const size_t taskCount = _tasks ? _tasks->size() : 0;
  TaskNotificationText* row = taskIndex >= 0 && static_cast<size_t>(taskIndex) < goals.size()
                                  ? goals[static_cast<size_t>(taskIndex)].get()
                                  : nullptr;
  if (!row) {
    // No such row: nothing to step, the progress is still saved below.
  } else if (taskIndex == 0) {
    // Required 1: completes the level goal (and starts its cross-out) unless it already was.
    row->IncreaseValue(1.0f);
    row->SetAsFinished();
  } else if (static_cast<size_t>(taskIndex) - 1 < taskCount) {
    Data::LevelTask& task = (*_tasks)[static_cast<size_t>(taskIndex) - 1];
    // Finished after the increase: a finish time passes its test only once finished, so the
    // increase alone never completes it and the cross-out is started here.
    row->IncreaseValue(task.value);
    row->SetAsFinished();
    if (row->isCompleted()) {
      task.isCompleted = true;
      row->StartCrossLine();
    }
  }
  // Saved at every step, whether a row changed or not.
  if (levelManager && _tasks && engine().store()) levelManager->SaveCompletedTasks(*_tasks);
}

void FinishScreen::ColorTexts() {
  int32_t done = 0;  // the level goal counts only once its row is completed
  int32_t rows = 0;
  for (const engine::Ref<TaskNotificationText>& row : goals) {
    if (!row) continue;
    if (row->isCompleted()) ++done;
    if (row->notificationType() != Type::None) ++rows;
  }
  if (colorData && rows > 0) {
    const glm::vec4 color = colorData->GetCompletionColor(static_cast<float>(done) *
                                                          (100.0f / static_cast<float>(rows)));
    if (levelText) levelText->color = color;
    if (levelBottomText) levelBottomText->color = color;
  }

  if (!levelText) return;
  // The transform carries the label's scale (the UI keeps its rectangle in step). Game
  // time: the screen plays at time scale 1 or at the tap's speed-up.
  engine::Transform& target = levelText->transform();
  engine::TweenSystem& tweens = engine().RequireSystem<engine::TweenSystem>();
  tweens.KillAll(&target);  // a new bounce takes over from where a running one stands
  tweens.NewSequence()
      .SetLink(*this)
      .Append(tweens.ScaleTo(target, kBounceScale, kBounceHalfTime).SetEase(engine::Ease::InBounce))
      .Append(tweens.ScaleTo(target, 1.0f, kBounceHalfTime).SetEase(engine::Ease::OutBounce));
}

void FinishScreen::PlayCompleteSound(float pitch) {
  if (!audioSource) return;
  audioSource->SetPitch(pitch);
  audioSource->Play();
}

void FinishScreen::SpeedUpAnimation() {
  if (_replayOver) return;
  if (gameData) engine().time().SetTimeScale(gameData->finishAnimationSpeedMult);
}

void FinishScreen::ResetAnimationSpeed() {
  engine().time().SetTimeScale(1.0f);
}

void FinishScreen::FadeOut() {
  if (buttonsAnimator) buttonsAnimator->SetEnabled(false);
  if (animator) animator->SetTrigger("FadeOut");
}

}  // namespace Kestrel::Core::UI
