/*
 * Checks how level progress is read from and written to the key-value store, and which completions
 * are reported to analytics. Tests seed the store first, then build a manager and call Init, which
 * picks the level and loads its attempt number. Task results travel as a copied list that is
 * handed back for saving, where they become bits of one integer per level.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "game/core/managers/LevelManager.h"
#include "game/sdk/ServiceHub.h"
#include "tests/game/support/CodeTemplate.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Data::LevelData;
using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Entities::Level;
using Kestrel::Core::Managers::LevelManager;
using testing::ElementsAre;
using Type = LevelTask::Type;

namespace {

class LevelManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    store = engine::Store::OpenInMemory(engine.log());
    engine.SetStore(store.get());
    // The position in this list is the task's bit in the store: the first task is bit 0, the
    // fourth is bit 3, worth 8.
    data.levelTasks = {{Type::CollectCheckpoints, false, 0, 3},
                       {Type::AirTime, false, 0, 2},
                       {Type::FinishTime, false, 0, 60},
                       {Type::JumpCount, false, 0, 4}};
    for (int i = 0; i < 10; ++i) {
      // All templates share one data record, so the levels differ only by name.
      templates.push_back(testing_support::MakeLevelTemplate(&data, "Level " + std::to_string(i)));
    }
  }

  // The manager gets plain pointers while the fixture keeps ownership; levelCount may not exceed
  // the ten templates. Init is left to the caller, so the store can be seeded before it.
  LevelManager& Make(int levelCount = 10) {
    auto& manager = engine.scene().Spawn("Levels").AddComponent<LevelManager>();
    for (int i = 0; i < levelCount; ++i)
      manager.levels.push_back(templates[static_cast<size_t>(i)].get());
    return manager;
  }

  // Returns the ids in the order they were recorded, which the ElementsAre checks depend on.
  std::vector<std::string> DesignEvents() {
    std::vector<std::string> ids;
    for (const auto& e : engine.RequireSystem<Tarnwick::SDK::ServiceHub>().analyticsEvents())
      ids.push_back(e.id);
    return ids;
  }

  engine::Engine engine;
  std::unique_ptr<engine::Store> store;
  LevelData data;
  std::vector<std::unique_ptr<testing_support::CodeTemplate>> templates;
};

TEST_F(LevelManagerTest, FreshStoreStartsAtTheFirstLevelAndStoresTheFinish) {
  LevelManager& manager = Make();
  manager.Init();
  EXPECT_EQ(manager.currentLevelIndex(), 0);
  EXPECT_EQ(manager.currentAttempt(), 1);
  EXPECT_FALSE(manager.isCurrentLevelCompleted());
  ASSERT_NE(manager.currentLevel(), nullptr);
  EXPECT_EQ(manager.currentLevel()->object().name(), "Level 0");

  auto tasks = manager.GetTasksCopy();
  tasks[0].isCompleted = true;
  tasks[0].value = 99;
  EXPECT_EQ(data.levelTasks[0].value, 0.0f);  // a copy: the asset is untouched
  manager.SetLevelCompleted();
  manager.SaveCompletedTasks(tasks);
  EXPECT_THAT(store->All(), ElementsAre(std::pair<std::string, int32_t>{"level0attempts", 1},
                                        std::pair<std::string, int32_t>{"level0completed", 0},
                                        std::pair<std::string, int32_t>{"level0tasks", 1}));
  // Task1 stands for finishing the level itself, so the task at index 0 is reported as Task2.
  EXPECT_THAT(DesignEvents(), ElementsAre("Level1:Task1", "Level1:Task2"));
}

TEST_F(LevelManagerTest, TaskBitsAreOnlyAddedAndFirstCompletionsReportedOnce) {
  store->SetInt("level0tasks", 2);
  LevelManager& manager = Make();
  manager.Init();
  auto tasks = manager.GetTasksCopy();
  tasks[0].isCompleted = true;
  tasks[2].isCompleted = true;
  manager.SaveCompletedTasks(tasks);
  // The stored 2 is joined with bits 0 and 2 from this result: 2 | 1 | 4 = 7.
  EXPECT_EQ(store->GetInt("level0tasks"), 7);
  EXPECT_THAT(DesignEvents(), ElementsAre("Level1:Task2", "Level1:Task4"));
  manager.SaveCompletedTasks(tasks);  // the same result again reports nothing
  EXPECT_EQ(DesignEvents().size(), 2u);

  auto onlyFourth = manager.GetTasksCopy();
  onlyFourth[3].isCompleted = true;
  // Clearing the store behind the manager's back shows that saving merges with the stored bits at
  // that moment: the result is 8, not 15.
  store->SetInt("level0tasks", 0);
  manager.SaveCompletedTasks(onlyFourth);
  EXPECT_EQ(store->GetInt("level0tasks"), 8);
}

TEST_F(LevelManagerTest, LoadedTasksStartFullExceptAFinishTime) {
  // Bits 0 and 2 are set, so the first and third tasks load as completed.
  store->SetInt("level0tasks", 0b0101);
  LevelManager& manager = Make();
  manager.Init();
  auto tasks = manager.GetTasksCopy();
  manager.LoadCompletedTasks(tasks);
  EXPECT_TRUE(tasks[0].isCompleted);
  // The value is filled up to the task's target of 3.
  EXPECT_EQ(tasks[0].value, 3.0f);
  EXPECT_FALSE(tasks[1].isCompleted);
  EXPECT_TRUE(tasks[2].isCompleted);
  EXPECT_EQ(tasks[2].value, 0.0f);  // the finish time is this attempt's race time
  // The log counts tasks from 1 by list position, unlike the analytics ids, which are shifted by
  // one more.
  EXPECT_EQ(engine.log().Lines().back().text, "Task 3 completed");
}

TEST_F(LevelManagerTest, CounterWrapsTheLevelListAndAttemptsFollowDeathsAndFinishes) {
  store->SetInt("currentlevel", 23);
  store->SetInt("level3attempts", 4);
  // The key's presence marks the level as completed; its value of 0 does not count against it.
  store->SetInt("level3completed", 0);
  LevelManager& manager = Make();
  manager.Init();
  // Ten levels, so 23 wraps to 23 % 10 = 3.
  EXPECT_EQ(manager.currentLevelIndex(), 3);
  EXPECT_EQ(manager.currentAttempt(), 4);
  EXPECT_TRUE(manager.isCurrentLevelCompleted());

  manager.SetLevelFailed();
  // A second failure stores the same number again, since it is the loaded attempt plus one, 4 + 1
  // = 5, and not the stored value plus one.
  manager.SetLevelFailed();
  EXPECT_EQ(store->GetInt("level3attempts"), 5);
  manager.SetLevelCompleted();
  // Finishing writes back the attempt that was loaded, undoing the increment from the failures.
  EXPECT_EQ(store->GetInt("level3attempts"), 4);
  EXPECT_TRUE(DesignEvents().empty());           // finished before: no new completion
  EXPECT_EQ(store->GetInt("currentlevel"), 23);  // never wrapped in the store
}

TEST_F(LevelManagerTest, KeysUsePlainDecimalIndices) {
  EXPECT_EQ(LevelManager::Key("level{0}tasks", 0), "level0tasks");
  EXPECT_EQ(LevelManager::Key("level{0}tasks", 12), "level12tasks");
}

TEST_F(LevelManagerTest, ANegativeCounterStillPicksALevelOfTheList) {
  store->SetInt("currentlevel", -1);
  LevelManager& manager = Make(4);
  manager.Init();
  // The remainder operator alone would give -1 % 4 = -1, which is no valid index; the wrap has to
  // land on 3.
  EXPECT_EQ(manager.currentLevelIndex(), 3);
}

}  // namespace

namespace {

// Needs no engine or store, as the check looks only at the manager's own lists. An empty string
// means the content is accepted, and a pack with one level is enough while the manager's direct
// list stays empty.
TEST(LevelManagerContentTest, AnEmptyLevelListIsRefusedAsContent) {
  LevelManager manager;
  EXPECT_EQ(manager.CheckContent(),
            "LevelManager needs at least one level: set levelPack or levels");
  Kestrel::Core::Data::LevelPackData pack;
  testing_support::CodeTemplate level(
      [](engine::Scene& s, engine::SceneObject* p) -> engine::SceneObject& {
        return s.CreateObject("Level", p);
      });
  pack.levels.push_back(&level);
  manager.levelPack = &pack;
  EXPECT_EQ(manager.CheckContent(), "");
}

}  // namespace
