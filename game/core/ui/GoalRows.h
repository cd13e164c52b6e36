#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "game/core/data/LevelData.h"
#include "game/core/ui/TaskNotificationText.h"

namespace Kestrel::Core::UI {

// The goal rows that the start and finish screens share: row 0 the finish-the-level goal,
// rows 1 and 2 the level's first two tasks (a completed one crossed out at once), any
// further rows empty. `withValues` hands each task row the task's value as well.
void SetUpGoalRows(const std::vector<engine::Ref<TaskNotificationText>>& goals,
                   const std::vector<Data::LevelTask>& tasks, bool levelGoalCompleted,
                   bool withValues);

// A content problem when `goals` has fewer rows than the level goal and the tasks a level
// may hold (`screen` names the component in the message); empty when it has enough.
std::string CheckGoalRows(std::string_view screen,
                          const std::vector<engine::Ref<TaskNotificationText>>& goals);

}  // namespace Kestrel::Core::UI
