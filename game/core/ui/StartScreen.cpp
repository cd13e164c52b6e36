/*
 * Fills the screen shown before a race and switches it on and off. SetGoals builds the rows;
 * SetLevelText then reads them back, crosses out the level goal of a finished level and turns the
 * share of completed rows into the colour of both labels. Run the other way round, it would count
 * the rows of an earlier setup.
 */
#include "game/core/ui/StartScreen.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/data/GameCostants.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/ui/GoalRows.h"

namespace Kestrel::Core::UI {

namespace {

using Type = Data::LevelTask::Type;
using Data::GameCostants;

}  // namespace

std::string StartScreen::CheckContent() const {
  return CheckGoalRows("StartScreen", goals);
}

void StartScreen::SetGoals(const std::vector<Data::LevelTask>& tasks) {
  // The level goal goes in as not completed even for a finished level; SetLevelText crosses it out
  // and counts it.
  SetUpGoalRows(goals, tasks, false, true);
}

void StartScreen::SetLevelText(int32_t currentLevel) {
  const engine::Store* store = engine().store();
  // The stored counter runs on past the pack; the number shown is the level's place in it.
  if (levelText) levelText->text = fmt::format("{}", currentLevel + 1);

  // Without a store the level counts as not completed.
  const bool completed = store && store->HasKey(Managers::LevelManager::Key(
                                      GameCostants::levelCompleted, currentLevel));
  if (!completed) {
    // The labels keep the colours they have.
    if (levelBottomText) levelBottomText->text.clear();
    return;
  }

  if (levelBottomText) levelBottomText->text = "Completed";
  if (!goals.empty() && goals[0]) goals[0]->CrossLineInstantly();

  int32_t done = 1;  // the level itself; row 0 is never completed yet
  int32_t rows = 0;
  for (const engine::Ref<TaskNotificationText>& row : goals) {
    if (!row) continue;
    if (row->isCompleted()) ++done;
    if (row->notificationType() != Type::None) ++rows;
  }
  engine().log().Info("{}", rows);
  if (!colorData || rows == 0) return;

  // With two tasks, one of them done, rows is 3 and done is 2, giving about 66.7. Blank rows have
  // type None and stay out of both counts.
  const glm::vec4 color =
      colorData->GetCompletionColor(static_cast<float>(done) * (100.0f / static_cast<float>(rows)));
  if (levelText) levelText->color = color;
  if (levelBottomText) levelBottomText->color = color;
}

void StartScreen::HideScreen() {
  SetScreenShown(false);
}

void StartScreen::ShowScreen() {
  SetScreenShown(true);
}

void StartScreen::SetScreenShown(bool shown) {
  // The animator's bool is the inverse of shown: true hides the screen.
  if (animator) animator->SetBool(GameCostants::gameStart, !shown);
  if (homeButton) homeButton->SetActive(shown);
}

}  // namespace Kestrel::Core::UI
