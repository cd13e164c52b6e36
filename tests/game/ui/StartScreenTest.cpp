/*
 * Checks how a start screen turns a level's tasks and the stored completion marker into row texts,
 * cross-outs and colours. The fixture builds a screen with three goal rows, two labels, an
 * animator and a home button, and the tests call the screen directly without ticking the engine.
 * SetGoals fills the rows; SetLevelText then writes the level number, reads the store and colours
 * the labels by the share of goals done. It is given no tasks itself, so SetGoals has to come
 * first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/TaskData.h"
#include "game/core/ui/StartScreen.h"
#include "game/core/ui/TaskNotificationText.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Data::ColorData;
using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Data::TaskData;
using Kestrel::Core::UI::StartScreen;
using Kestrel::Core::UI::TaskNotificationText;
using Type = LevelTask::Type;

namespace {

using testing_support::kBronze;
using testing_support::kGold;
using testing_support::kSilver;
using testing_support::kWhite;
// A marker colour put on the labels beforehand: finding it unchanged afterwards shows that the
// screen did not write a colour.
const glm::vec4 kUntouched{0.1f, 0.2f, 0.3f, 0.4f};

void FillColors(ColorData& colors) {
  testing_support::FillMedalColors(colors);
  colors.disabledColor = {0.3f, 0.3f, 0.3f, 1.0f};
}

// The upper end of each band belongs to that band: 1 is still white and 1.01 bronze, 50 bronze and
// 50.5 silver, 99 silver and 99.5 gold.
TEST(ColorDataTest, CompletionColourBands) {
  ColorData colors;
  FillColors(colors);
  const struct {
    float percent;
    glm::vec4 color;
  } cases[] = {{0.0f, kWhite},   {1.0f, kWhite},   {1.01f, kBronze}, {50.0f, kBronze},
               {50.5f, kSilver}, {99.0f, kSilver}, {99.5f, kGold},   {100.0f, kGold}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(colors.GetCompletionColor(c.percent), c.color);
  }
}

class StartScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    store = engine::Store::OpenInMemory(engine.log());
    engine.SetStore(store.get());
    // FinishLevel is in the list although no test passes it as a task: the screen gives that type
    // to its first row by itself.
    testing_support::FillTaskData(taskData, {Type::CollectCheckpoints, Type::AirTime,
                                             Type::JumpCount, Type::FinishTime, Type::FinishLevel});
    FillColors(colors);
    // The controller starts empty, so the bool that HideScreen and ShowScreen switch has to be
    // declared here before the animator uses it.
    controller.parameters.push_back({"Game Start", engine::AnimParameterType::Bool, 0.0f, false});

    engine::SceneObject& root = engine.scene().Spawn("Start Screen");
    screen = &root.AddComponent<StartScreen>();
    // Row 0 takes the level goal, rows 1 and 2 the tasks. Each row is kept in both lists, so a
    // test can shorten the screen's list and still look at the row it dropped.
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& object = engine.scene().Spawn("Goal " + std::to_string(i), &root);
      auto& row = object.AddComponent<TaskNotificationText>();
      row._text = &object.AddComponent<engine::RichTextLabel>();
      row._transform = &object.AddComponent<engine::RectTransform>();
      row._crossingLine = &engine.scene().Spawn("Cross", &object).AddComponent<engine::UiImage>();
      row._tasksData = &taskData;
      rows.push_back(&row);
      screen->goals.push_back(&row);
    }
    levelText = &engine.scene().Spawn("Level", &root).AddComponent<engine::RichTextLabel>();
    bottomText = &engine.scene().Spawn("Bottom", &root).AddComponent<engine::RichTextLabel>();
    levelText->color = kUntouched;
    bottomText->color = kUntouched;
    animator = &root.AddComponent<engine::Animator>();
    animator->controller = &controller;
    home = &engine.scene().Spawn("Home", &root);
    screen->levelText = levelText;
    screen->levelBottomText = bottomText;
    screen->colorData = &colors;
    screen->animator = animator;
    screen->homeButton = home;
  }

  std::string Text(int row) const { return rows[static_cast<size_t>(row)]->_text->text; }
  float Cross(int row) const { return rows[static_cast<size_t>(row)]->_crossingLine->fillAmount; }
  std::string LastLogLine() {
    return engine.log().Lines().empty() ? "" : engine.log().Lines().back().text;
  }

  // Declared before the store, so it is destroyed after it: the store was opened with this
  // engine's log.
  engine::Engine engine;
  std::unique_ptr<engine::Store> store;
  TaskData taskData;
  ColorData colors;
  engine::AnimatorController controller;
  StartScreen* screen = nullptr;
  std::vector<TaskNotificationText*> rows;
  engine::RichTextLabel* levelText = nullptr;
  engine::RichTextLabel* bottomText = nullptr;
  engine::Animator* animator = nullptr;
  engine::SceneObject* home = nullptr;
};

TEST_F(StartScreenTest, ShowsTheLevelGoalAndTheFirstTwoTasksWithStoredProgress) {
  // The fields read as type, completed, stored progress and target. With two task rows, the third
  // task here, JumpCount, gets no row.
  screen->SetGoals({{Type::CollectCheckpoints, true, 3, 3},
                    {Type::FinishTime, true, 0, 30},
                    {Type::JumpCount, false, 0, 4}});
  EXPECT_EQ(rows[0]->notificationType(), Type::FinishLevel);
  EXPECT_EQ(Text(0), "<sprite=3>");
  EXPECT_EQ(Cross(0), 0.0f);
  EXPECT_EQ(Text(1), "<sprite=3>3/3");
  EXPECT_EQ(Cross(1), 1.0f);
  // A finish time shows the time to beat, crossed out though its setup keeps the fill.
  EXPECT_EQ(Text(2), "<sprite=3>30.00");
  EXPECT_EQ(Cross(2), 1.0f);
  EXPECT_TRUE(rows[2]->showRequiredOnly());

  // Stored progress short of the target is shown, not crossed out.
  screen->SetGoals({{Type::AirTime, false, 1.5f, 3}});
  EXPECT_EQ(Text(1), "<sprite=3>1.50/3.00 s");
  EXPECT_EQ(Cross(1), 0.0f);
  EXPECT_FALSE(rows[1]->showRequiredOnly());
  EXPECT_EQ(rows[2]->notificationType(), Type::None);  // the earlier task row is emptied
  EXPECT_EQ(Text(2), "");
  EXPECT_EQ(Cross(2), 0.0f);

  // An empty list must clear both task rows, including row 1, which still holds the air time from
  // the call before.
  screen->SetGoals({});
  for (int row : {1, 2}) {
    EXPECT_EQ(rows[static_cast<size_t>(row)]->notificationType(), Type::None);
    EXPECT_EQ(Text(row), "");
  }
}

TEST_F(StartScreenTest, TooFewRowsShowFewerTasksAndAreAContentError) {
  EXPECT_EQ(screen->CheckContent(), "");
  screen->goals.resize(2);
  EXPECT_EQ(screen->CheckContent(),
            "StartScreen needs 3 goals: the level goal and a row for each of a level's 2 tasks");
  // With two rows left in the screen's list, the first task goes to row 1 and the second is
  // dropped without an error. Row 2 was never set up in this test, so None is the type it started
  // with.
  screen->SetGoals({{Type::CollectCheckpoints, false, 0, 3}, {Type::JumpCount, false, 0, 4}});
  EXPECT_EQ(Text(1), "<sprite=3>0/3");
  EXPECT_EQ(rows[2]->notificationType(), Type::None);  // not a goal row any more: untouched
}

// A completed level counts as a goal done, so the share is (tasks done + 1) / (tasks + 1). Two
// tasks with one done give 2 / 3 = 66.7 %, which is silver; one task not done gives 1 / 2 = 50 %,
// which is still bronze because that band includes 50. Without tasks the share is 1 / 1, so gold.
TEST_F(StartScreenTest, ACompletedLevelIsColouredByTheShareOfGoalsDone) {
  struct Case {
    const char* name;
    std::vector<LevelTask> tasks;
    glm::vec4 color;
    const char* rowsShown;
  };
  const Case cases[] = {
      {"two tasks, none done (33.3 %)",
       {{Type::CollectCheckpoints, false, 0, 3}, {Type::JumpCount, false, 0, 4}},
       kBronze,
       "3"},
      {"two tasks, one done (66.7 %)",
       {{Type::CollectCheckpoints, false, 0, 3}, {Type::JumpCount, true, 4, 4}},
       kSilver,
       "3"},
      {"two tasks, both done (100 %)",
       {{Type::CollectCheckpoints, true, 3, 3}, {Type::FinishTime, true, 0, 30}},
       kGold,
       "3"},
      {"one task, not done (50 %)", {{Type::AirTime, false, 0, 3}}, kBronze, "2"},
      {"one task, done (100 %)", {{Type::AirTime, true, 3, 3}}, kGold, "2"},
      {"no task (100 %)", {}, kGold, "1"},
  };
  store->SetInt("currentlevel", 11);
  // A stored 0 still counts as completed, so the marker must not be tested for being non-zero.
  store->SetInt("level1completed", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The labels are reused between cases, and neighbouring cases can expect the same colour.
    // Without this reset a case could pass on the colour left by the one before.
    levelText->color = kUntouched;
    bottomText->color = kUntouched;
    screen->SetGoals(c.tasks);
    // Levels are passed counting from 0 and shown counting from 1, so 1 reads "2".
    screen->SetLevelText(1);
    EXPECT_EQ(levelText->text, "2");  // the level's place in the pack, not the counter past it
    EXPECT_EQ(bottomText->text, "Completed");
    EXPECT_EQ(Cross(0), 1.0f);
    // The last line logged by the two calls is the number of rows in use, the level goal included:
    // two tasks log "3", no task logs "1".
    EXPECT_EQ(LastLogLine(), c.rowsShown);
    EXPECT_EQ(levelText->color, c.color);
    EXPECT_EQ(bottomText->color, c.color);
  }
}

TEST_F(StartScreenTest, ANeverCompletedLevelLeavesTheColours) {
  // Filled in beforehand so that the empty text below proves the label was cleared and not merely
  // never written.
  bottomText->text = "Completed";
  store->SetInt("level0completed", 0);  // another level's marker does not count
  screen->SetGoals({{Type::CollectCheckpoints, true, 3, 3}});
  screen->SetLevelText(2);
  EXPECT_EQ(levelText->text, "3");
  EXPECT_EQ(bottomText->text, "");
  EXPECT_EQ(levelText->color, kUntouched);
  EXPECT_EQ(bottomText->color, kUntouched);
  EXPECT_EQ(Cross(0), 0.0f);
}

// The flag means that the game has started, so hiding the screen sets it and showing clears it,
// while the home button goes the other way. The second hide checks that showing leaves nothing
// behind that blocks it.
TEST_F(StartScreenTest, HideAndShowToggleGameStartAndTheHomeButton) {
  screen->HideScreen();
  EXPECT_TRUE(animator->GetBool("Game Start"));
  EXPECT_FALSE(home->activeSelf());
  screen->ShowScreen();
  EXPECT_FALSE(animator->GetBool("Game Start"));
  EXPECT_TRUE(home->activeSelf());
  screen->HideScreen();
  EXPECT_TRUE(animator->GetBool("Game Start"));
  EXPECT_FALSE(home->activeSelf());
}

}  // namespace
