/*
 * Fills a screen's goal rows from a level's tasks and checks that the content supplies enough of
 * them.
 */
#include "game/core/ui/GoalRows.h"

#include <fmt/format.h>

#include <algorithm>

namespace Kestrel::Core::UI {

namespace {

using Type = Data::LevelTask::Type;

constexpr size_t kShownTasks = Data::LevelData::kShownTasks;

}  // namespace

void SetUpGoalRows(const std::vector<engine::Ref<TaskNotificationText>>& goals,
                   const std::vector<Data::LevelTask>& tasks, bool levelGoalCompleted,
                   bool withValues) {
  // An empty list has to leave here: goals.size() - 1 below is unsigned and would wrap to a huge
  // number.
  if (goals.empty()) return;
  // Row 0 is the level goal, so the rows bound the tasks shown as well.
  const size_t shown = std::min({tasks.size(), kShownTasks, goals.size() - 1});

  if (goals[0]) goals[0]->Setup(Type::FinishLevel, 1.0f, false, levelGoalCompleted, false);
  for (size_t i = 0; i < shown; ++i) {
    TaskNotificationText* row = goals[i + 1].get();
    if (!row) continue;
    const Data::LevelTask& task = tasks[i];
    row->Setup(task.taskType, task.required, false, task.isCompleted,
               task.taskType == Type::FinishTime);
    // Setup has just zeroed the row's value, so adding once leaves exactly the task's value in it.
    if (withValues) row->IncreaseValue(task.value);
    // Setup keeps the old line fill of a completed finish time, so the line is filled here.
    if (task.isCompleted) row->CrossLineInstantly();
  }
  // With three rows and one task, shown is 1 and row 2 is blanked here.
  for (size_t i = shown + 1; i < goals.size(); ++i)
    if (goals[i]) goals[i]->Setup(Type::None, 0.0f, false, false, false);
}

std::string CheckGoalRows(std::string_view screen,
                          const std::vector<engine::Ref<TaskNotificationText>>& goals) {
  if (goals.size() >= 1 + kShownTasks) return {};
  return fmt::format("{} needs {} goals: the level goal and a row for each of a level's {} tasks",
                     screen, 1 + kShownTasks, kShownTasks);
}

}  // namespace Kestrel::Core::UI
