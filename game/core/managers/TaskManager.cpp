/*
 * Feeds race events to two groups of on-screen lines. Task line i belongs to task i, while basic
 * lines start free, as Type::None, and are claimed by event types as these occur. GetTasks must
 * come first, since it sets up both groups. From then on progress lives in the lines, and it
 * reaches the task list only when CopyLineValues reads it back.
 */
#include "game/core/managers/TaskManager.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace Kestrel::Core::Managers {

namespace {

constexpr float kTaskLineHiddenX = -500.0f;  // UI units, off the left edge
constexpr float kBasicLineHiddenX = 500.0f;  // UI units, off the right edge
constexpr float kShownX = 0.0f;

}  // namespace

void TaskManager::GetTasks(const std::vector<Data::LevelTask>& tasks) {
  _levelTasks.assign(tasks.begin(), tasks.end());
  SetupTasks();
}

void TaskManager::SetupTasks() {
  const size_t n = _levelTasks.size();
  if (n > _taskNotifications.size()) {
    engine().log().Warning("TaskManager has {} task lines for {} tasks; the rest are not shown",
                           _taskNotifications.size(), n);
  }
  for (size_t i = 0; i < n; ++i) {
    const Data::LevelTask& task = _levelTasks[i];
    // Set before the skip below, so a task without a line of its own can still claim a basic line.
    if (_showOnlyLevelTasksNotifications) _levelTasksType.set(static_cast<size_t>(task.taskType));
    if (i >= _taskNotifications.size() || !_taskNotifications[i]) continue;
    UI::TaskNotificationText& line = *_taskNotifications[i];
    line.Setup(task.taskType, task.required, false, task.isCompleted, false);
    // A task completed earlier is loaded with value == required and starts full.
    if (task.value == task.required) line.IncreaseValue(task.value);
  }
  for (size_t i = n; i < _taskNotifications.size(); ++i) {
    if (_taskNotifications[i]) _taskNotifications[i]->Setup(Type::None, 0.0f, false, false, false);
  }
  for (const auto& line : _basicNotifications) {
    if (line) line->Setup(Type::None, 0.0f, false, false, false);
  }
}

void TaskManager::Hide() {
  for (const auto& line : _taskNotifications)
    if (line) line->Hide(kTaskLineHiddenX);
  for (const auto& line : _basicNotifications)
    if (line) line->Hide(kBasicLineHiddenX);
}

void TaskManager::Show() {
  for (const auto& line : _taskNotifications)
    if (line) line->Show(kShownX);
  for (const auto& line : _basicNotifications)
    if (line) line->Show(kShownX);
}

void TaskManager::IncreaseValue(Type type, float value) {
  // Every task line of this type advances, so two tasks of the same kind both count the event.
  for (const auto& line : _taskNotifications)
    if (line && line->notificationType() == type) line->IncreaseValue(value);

  bool shown = false;
  for (const auto& line : _basicNotifications) {
    if (line && line->notificationType() == type) {
      line->IncreaseValue(value);
      shown = true;
    }
  }
  // The race time only ever advances its task line.
  if (shown || type == Type::FinishTime) return;
  // Claims a free line for a type not yet on show. With basic lines A, None, None, an event of
  // type B takes the second and leaves the third for another type. With no free line, the event
  // shows on no basic line.
  for (const auto& line : _basicNotifications) {
    if (!line || line->notificationType() != Type::None) continue;
    if (!_showOnlyLevelTasksNotifications || _levelTasksType.test(static_cast<size_t>(type))) {
      line->Setup(type, 0.0f, false, false, false);
      line->IncreaseValue(value);
    }
    return;  // only the first free line is considered
  }
}

// Task lines are left alone, so their progress survives the reset.
void TaskManager::ResetValue(Type type) {
  for (const auto& line : _basicNotifications)
    if (line && line->notificationType() == type) line->ResetValueInstantly();
}

void TaskManager::CopyLineValues(std::vector<Data::LevelTask>& tasks) const {
  // The shorter list sets the limit: with 5 tasks and 3 lines, tasks 3 and 4 keep the value they
  // had. Only the value is copied; isCompleted stays as loaded.
  const size_t lines = std::min(tasks.size(), _taskNotifications.size());
  for (size_t i = 0; i < lines; ++i) {
    if (_taskNotifications[i]) tasks[i].value = _taskNotifications[i]->GetValue();
  }
}

// Writes the progress into the stored tasks and returns them by reference, so a caller's edits
// change this manager's own list.
std::vector<Data::LevelTask>& TaskManager::RetreiveTasks() {
  CopyLineValues(_levelTasks);
  return _levelTasks;
}

std::vector<Data::LevelTask> TaskManager::CurrentTasks() const {
  // Works on a copy, which leaves the stored tasks as they were.
  std::vector<Data::LevelTask> tasks = _levelTasks;
  CopyLineValues(tasks);
  return tasks;
}

}  // namespace Kestrel::Core::Managers
