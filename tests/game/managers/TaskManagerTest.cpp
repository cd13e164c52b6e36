/*
 * Checks how the task manager spreads progress over two groups of text lines: task lines, bound to
 * the level's tasks by GetTasks, and basic lines, taken by a type when its value increases.
 * IncreaseValue feeds both groups, ResetValue clears only the basic one, and RetreiveTasks writes
 * the task lines' values back into the manager's own array. GetTasks comes first in every test,
 * since it decides which task line serves which type. The lines are built by hand on a bare
 * engine, without the game scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/TaskData.h"
#include "game/core/managers/TaskManager.h"
#include "game/core/ui/TaskNotificationText.h"

using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Data::TaskData;
using Kestrel::Core::Managers::TaskManager;
using Kestrel::Core::UI::TaskNotificationText;
using Type = LevelTask::Type;

namespace {

class TaskManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    data.fadeAnimationDelay = 1.0f;
    data.fadeAnimationTime = 0.5f;
    data.completeAnimationTime = 0.4f;
    // The second value of each row is the sprite number that the line's text starts with: 6 for
    // FinishTime gives "<sprite=6>60.00".
    data.data = {{Type::CollectCheckpoints, 1, 0, 0},
                 {Type::AirTime, 2, 0, 0},
                 {Type::JumpCount, 3, 0, 0},
                 {Type::JumpDistance, 4, 0, 0},
                 {Type::FinishTime, 6, 0, 0}};
    manager = &engine.scene().Spawn("Tasks").AddComponent<TaskManager>();
    // Three task lines and two basic lines are a limit the tests rely on: a fourth task gets no
    // line, and a third type finds no free basic line.
    for (int i = 0; i < 3; ++i) manager->_taskNotifications.push_back(MakeLine("Task"));
    for (int i = 0; i < 2; ++i) manager->_basicNotifications.push_back(MakeLine("Basic"));
  }

  // Builds one line with the parts it points to: its own rect and label, and a crossing image on a
  // child object. All lines share the fixture's data, so the timings and sprites set in SetUp hold
  // for each of them.
  TaskNotificationText* MakeLine(const std::string& name) {
    engine::SceneObject& object = engine.scene().Spawn(name);
    auto& rect = object.AddComponent<engine::RectTransform>();
    auto& label = object.AddComponent<engine::RichTextLabel>();
    auto& cross = engine.scene().Spawn("Cross", &object).AddComponent<engine::UiImage>();
    auto& line = object.AddComponent<TaskNotificationText>();
    line._text = &label;
    line._transform = &rect;
    line._crossingLine = &cross;
    line._tasksData = &data;
    return &line;
  }

  // The index must stay below the number of lines made in SetUp: 3 here, 2 for basic.
  TaskNotificationText& task(size_t i) { return *manager->_taskNotifications[i]; }
  TaskNotificationText& basic(size_t i) { return *manager->_basicNotifications[i]; }
  const std::string& text(TaskNotificationText& line) { return line._text->text; }

  engine::Engine engine;
  TaskData data;
  TaskManager* manager = nullptr;
};

TEST_F(TaskManagerTest, SetupFeedsOnlyTasksStoredAtTheirRequiredValue) {
  // The fields are type, isCompleted, value and required. The first task is stored at 3 of 3, so
  // its line starts at 3; the second is at 0 of 60, so its line stays at 0 and shows the 60 it has
  // to beat.
  std::vector<LevelTask> tasks = {{Type::CollectCheckpoints, true, 3, 3},
                                  {Type::FinishTime, true, 0, 60}};
  manager->GetTasks(tasks);
  tasks[0].value = 99;  // the caller's array is not kept
  EXPECT_EQ(task(0).GetValue(), 3.0f);
  EXPECT_EQ(text(task(0)), "<sprite=1>3/3");
  EXPECT_EQ(task(1).GetValue(), 0.0f);
  EXPECT_EQ(text(task(1)), "<sprite=6>60.00");
  EXPECT_EQ(task(2).notificationType(), Type::None);
  EXPECT_EQ(text(task(2)), "");
  EXPECT_EQ(manager->RetreiveTasks()[0].value, 3.0f);

  // A reset in place drops what the failed attempt accumulated.
  manager->IncreaseValue(Type::FinishTime, 5.0f);
  manager->GetTasks({{Type::AirTime, false, 0, 2}});
  EXPECT_EQ(task(0).notificationType(), Type::AirTime);
  EXPECT_EQ(task(1).notificationType(), Type::None);
  EXPECT_EQ(task(1).GetValue(), 0.0f);
}

TEST_F(TaskManagerTest, IncreasesReachEveryTaskLineOfTheTypeAndTakeFreeBasicLines) {
  manager->GetTasks({{Type::AirTime, false, 0, 3},
                     {Type::AirTime, false, 0, 5},
                     {Type::FinishTime, false, 0, 30}});
  manager->IncreaseValue(Type::FinishTime, 0.5f);
  EXPECT_EQ(task(2).GetValue(), 0.5f);
  EXPECT_EQ(basic(0).notificationType(), Type::None);  // the race time takes no basic line
  EXPECT_EQ(basic(1).notificationType(), Type::None);

  // Both AirTime tasks receive each increase, 1.0 + 0.5 = 1.5, while the basic group spends a
  // single line on the type and adds up there.
  manager->IncreaseValue(Type::AirTime, 1.0f);
  manager->IncreaseValue(Type::AirTime, 0.5f);
  EXPECT_EQ(task(0).GetValue(), 1.5f);
  EXPECT_EQ(task(1).GetValue(), 1.5f);
  EXPECT_EQ(basic(0).notificationType(), Type::AirTime);
  EXPECT_EQ(basic(0).GetValue(), 1.5f);
  EXPECT_EQ(text(basic(0)), "<sprite=2>1.50 s");

  manager->IncreaseValue(Type::JumpDistance, 7.0f);
  EXPECT_EQ(basic(1).notificationType(), Type::JumpDistance);
  manager->IncreaseValue(Type::CollectCheckpoints, 1.0f);  // every basic line is busy
  EXPECT_EQ(basic(0).notificationType(), Type::AirTime);
  EXPECT_EQ(basic(1).notificationType(), Type::JumpDistance);
  EXPECT_EQ(basic(1).GetValue(), 7.0f);
}

TEST_F(TaskManagerTest, ResetZeroesOnlyBasicLinesAndTheNextJumpReusesTheLine) {
  manager->GetTasks({{Type::AirTime, false, 0, 3}});
  manager->IncreaseValue(Type::AirTime, 1.0f);
  manager->ResetValue(Type::AirTime);
  EXPECT_EQ(basic(0).GetValue(), 0.0f);
  EXPECT_EQ(basic(0).notificationType(), Type::AirTime);
  EXPECT_EQ(text(basic(0)), "<sprite=2>1.00 s");  // not refreshed by the reset
  EXPECT_EQ(task(0).GetValue(), 1.0f);

  // Half a second is shorter than the 1.0 s fade delay from SetUp, so the line still belongs to
  // AirTime. The next increase starts from the reset 0 and gives 0.25, while the task line goes on
  // from 1.0 to 1.25.
  engine.Tick(0.5f);
  manager->IncreaseValue(Type::AirTime, 0.25f);  // second jump, line not yet freed
  EXPECT_EQ(basic(0).GetValue(), 0.25f);
  EXPECT_EQ(basic(1).notificationType(), Type::None);
  EXPECT_EQ(task(0).GetValue(), 1.25f);
}

TEST_F(TaskManagerTest, JumpCountsShowOnlyOnTaskLines) {
  manager->GetTasks({{Type::JumpCount, false, 0, 4}});
  manager->IncreaseValue(Type::JumpCount, 1.0f);
  manager->IncreaseValue(Type::JumpCount, 1.0f);
  EXPECT_EQ(text(task(0)), "<sprite=3>2/4");
  EXPECT_EQ(basic(0).notificationType(), Type::None);  // took the line and freed it again
  EXPECT_EQ(text(basic(0)), "");
}

TEST_F(TaskManagerTest, OnlyLevelTaskTypesMayTakeBasicLinesWhenRestricted) {
  manager->_showOnlyLevelTasksNotifications = true;
  manager->GetTasks({{Type::AirTime, false, 0, 3}});
  // JumpDistance is not among the level's tasks, so with the restriction on it takes no basic
  // line; without it, such a type does.
  manager->IncreaseValue(Type::JumpDistance, 12.0f);
  EXPECT_EQ(basic(0).notificationType(), Type::None);
  EXPECT_EQ(basic(1).notificationType(), Type::None);
  manager->IncreaseValue(Type::AirTime, 1.0f);
  EXPECT_EQ(basic(0).notificationType(), Type::AirTime);
}

TEST_F(TaskManagerTest, RetreiveTasksReturnsTheSameArrayWithTheLinesValues) {
  manager->GetTasks({{Type::CollectCheckpoints, false, 0, 2}, {Type::FinishTime, true, 0, 30}});
  manager->IncreaseValue(Type::CollectCheckpoints, 1.0f);
  manager->IncreaseValue(Type::FinishTime, 12.5f);
  std::vector<LevelTask>& first = manager->RetreiveTasks();
  EXPECT_EQ(first[0].value, 1.0f);
  EXPECT_FALSE(first[0].isCompleted);
  EXPECT_EQ(first[1].value, 12.5f);
  EXPECT_TRUE(first[1].isCompleted);
  first[0].isCompleted = true;  // as the finish screen marks a task

  // The second call refreshes the value from 1 to 2 in the same array but leaves isCompleted
  // alone, so a mark set through the first reference survives.
  manager->IncreaseValue(Type::CollectCheckpoints, 1.0f);
  std::vector<LevelTask>& second = manager->RetreiveTasks();
  EXPECT_EQ(&first, &second);
  EXPECT_TRUE(second[0].isCompleted);
  EXPECT_EQ(second[0].value, 2.0f);
  EXPECT_EQ(second[0].required, 2.0f);
}

TEST_F(TaskManagerTest, TasksBeyondTheTaskLinesGetNoLine) {
  manager->GetTasks({{Type::AirTime, false, 0, 1},
                     {Type::AirTime, false, 0, 2},
                     {Type::AirTime, false, 0, 3},
                     {Type::JumpDistance, false, 7, 50}});
  // The fourth task has no line to add to, so its value stays at 7 instead of reaching 12. The
  // basic lines do not depend on that and still show the jump.
  manager->IncreaseValue(Type::JumpDistance, 5.0f);
  const auto& tasks = manager->RetreiveTasks();
  ASSERT_EQ(tasks.size(), 4u);
  EXPECT_EQ(tasks[3].value, 7.0f);  // no line: keeps its stored value
  EXPECT_EQ(basic(0).notificationType(), Type::JumpDistance);
  // The task left without a line is reported as a warning, which is still the newest log entry
  // here.
  EXPECT_EQ(engine.log().Lines().back().level, engine::LogLevel::Warning);
}

TEST_F(TaskManagerTest, HideAndShowSlideTaskAndBasicLinesApart) {
  manager->GetTasks({});
  manager->Hide();
  // A hundred steps let the slide finish; the exact comparisons below need it to land on its
  // target, not just near it.
  for (int i = 0; i < 100; ++i) engine.Tick(engine.time().physicsStep());
  EXPECT_EQ(task(0)._transform->anchoredPosition.x, -500.0f);
  EXPECT_EQ(task(2)._transform->anchoredPosition.x, -500.0f);
  EXPECT_EQ(basic(1)._transform->anchoredPosition.x, 500.0f);
  manager->Show();
  for (int i = 0; i < 100; ++i) engine.Tick(engine.time().physicsStep());
  EXPECT_EQ(task(0)._transform->anchoredPosition.x, 0.0f);
  EXPECT_EQ(basic(1)._transform->anchoredPosition.x, 0.0f);
}

}  // namespace
