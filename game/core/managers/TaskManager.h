#pragma once

#include <bitset>
#include <vector>

#include "engine/core/Component.h"
#include "game/core/data/LevelData.h"
#include "game/core/ui/TaskNotificationText.h"

namespace Kestrel::Core::Managers {

// Holds the current level's tasks during a race. Task line i always shows task i; the
// basic lines are a pool in which each live statistic takes a free line (type None) until
// the line fades out and frees itself. Every increase reaches all lines of its type.
class TaskManager : public engine::Component {
  FALLLINE_COMPONENT(TaskManager)

 public:
  using Type = Data::LevelTask::Type;

  // Copies the tasks (the caller's array is not kept) and sets every line up from them.
  void GetTasks(const std::vector<Data::LevelTask>& tasks);
  // Task lines slide to x -500, basic lines to +500.
  void Hide();
  // Every line slides to x 0.
  void Show();
  void IncreaseValue(Type type, float value);
  // Zeroes the basic lines of that type; task lines keep their totals.
  void ResetValue(Type type);
  // Writes each task line's value into the tracker's tasks and returns them: always the
  // same array, so changes a receiver makes are seen by every holder.
  std::vector<Data::LevelTask>& RetreiveTasks();
  // The tasks with each task line's value as it stands, for readers that must not change
  // the game: the tracker's own array is left as it is.
  std::vector<Data::LevelTask> CurrentTasks() const;

  const std::vector<Data::LevelTask>& levelTasks() const { return _levelTasks; }

  std::vector<engine::Ref<UI::TaskNotificationText>> _taskNotifications;
  std::vector<engine::Ref<UI::TaskNotificationText>> _basicNotifications;
  bool _showOnlyLevelTasksNotifications = false;

  static void Describe(engine::TypeBuilder<TaskManager>& t) {
    t.Field("_taskNotifications", &TaskManager::_taskNotifications)
        .Field("_basicNotifications", &TaskManager::_basicNotifications)
        .Field("_showOnlyLevelTasksNotifications", &TaskManager::_showOnlyLevelTasksNotifications)
        .Operation("Hide", &TaskManager::Hide)
        .Operation("Show", &TaskManager::Show);
  }

 private:
  void SetupTasks();
  // Task line i's value into task i, for the tasks that have a line.
  void CopyLineValues(std::vector<Data::LevelTask>& tasks) const;

  std::vector<Data::LevelTask> _levelTasks;
  std::bitset<256> _levelTasksType;  // indexed by the type's value; only ever added to
};

}  // namespace Kestrel::Core::Managers
