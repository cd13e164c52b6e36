#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/ScrollView.h"
#include "game/core/entities/Level.h"
#include "game/core/managers/MenuManager.h"
#include "game/core/ui/LevelText.h"
#include "tests/game/support/CodeTemplate.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Data::LevelData;
using Kestrel::Core::Data::LevelPackData;
using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Managers::MenuManager;
using Kestrel::Core::UI::LevelText;
using testing::ElementsAre;

namespace {

const glm::vec4 kDisabled{0.4f, 0.4f, 0.5f, 1.0f};
const glm::vec3 kGradientRgb{0.2f, 0.4f, 0.6f};  // the entries' own gradient colour

constexpr float kWindow = 1000.0f;  // the list window's height, UI units
constexpr float kResetTime = 2.0f;  // seconds

std::string ColorName(const glm::vec4& c) {
  return c == kDisabled ? "disabled" : testing_support::MedalName(c);
}

// The game scene as the menu's scene source: it notes the stored level when it is built.
class GameSceneSource : public engine::SceneSource {
 public:
  explicit GameSceneSource(engine::Engine& engine) : engine_(engine) {}
  std::vector<std::string> SceneNames() const override { return {"Test Level"}; }
  std::vector<engine::SceneObject*> BuildScene(std::string_view, engine::Scene&) override {
    levelAtLoad.push_back(engine_.store()->GetInt("currentlevel", -1));
    return {};
  }
  std::vector<int32_t> levelAtLoad;

 private:
  engine::Engine& engine_;
};

// What a menu scene starts with.
struct MenuSetup {
  std::vector<int> taskCounts = {};  // one level per entry, with that many tasks
  int onScreen = 5;
  std::map<std::string, int32_t> stored = {};  // progress in the store before the menu starts
  glm::vec2 velocity{0.0f};                    // of the list as the first frame begins
  float decelerationRate = 0.135f;             // the list's own
};

// A menu scene built in code over one pack, a 1000-unit window and a silent ten-second
// tick sound. The first frame runs in the constructor.
class MenuScene {
 public:
  explicit MenuScene(const MenuSetup& setup, bool withDetails = false) : sceneSource(engine) {
    store = engine::Store::OpenInMemory(engine.log());
    engine.SetStore(store.get());
    engine.SetSceneSource(&sceneSource);
    engine.SetRendering(false);
    testing_support::AddSilentAudio(engine);
    for (const auto& [key, value] : setup.stored) store->SetInt(key, value);

    for (int count : setup.taskCounts) {
      auto& data = *levelData.emplace_back(std::make_unique<LevelData>());
      data.levelTasks.assign(static_cast<size_t>(count),
                             LevelTask{LevelTask::Type::JumpCount, false, 0, 1});
      levels.push_back(testing_support::MakeLevelTemplate(&data));
      pack.levels.push_back(levels.back().get());
    }
    pack.packName = "First Tracks";
    pack.SetPath("assets/levels/pack.json");
    gameData.levelResetTime = kResetTime;
    menuData.levelsOnScreenAmmount = setup.onScreen;
    menuData.speedDecrement = 100.0f;
    testing_support::FillMedalColors(colors);
    colors.disabledColor = kDisabled;
    clip = std::make_unique<engine::AudioClip>(
        engine::WavData{1000, 1, std::vector<int16_t>(10000, 0)});
    const float rowHeight = kWindow / static_cast<float>(setup.onScreen);
    entryTemplate = std::make_unique<testing_support::CodeTemplate>(
        [rowHeight, withDetails](engine::Scene& scene,
                                 engine::SceneObject* parent) -> engine::SceneObject& {
          engine::SceneObject& o = scene.CreateObject("Entry", parent);
          auto& rect = o.AddComponent<engine::RectTransform>();
          rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 1.0f};
          rect.sizeDelta = {600.0f, rowHeight};
          auto& label = o.AddComponent<engine::RichTextLabel>();
          label.raycastTarget = true;
          label.enableGradient = true;
          const glm::vec4 corner(kGradientRgb, 1.0f);
          label.gradient = {corner, corner, corner, corner};
          auto& entry = o.AddComponent<LevelText>();
          entry.rectTransform = &rect;
          entry.button = &o.AddComponent<engine::Button>();
          entry.text = &label;
          if (withDetails) {
            engine::SceneObject& details = scene.CreateObject("Details", &o);
            details.AddComponent<engine::RectTransform>();
            entry.details = &details.AddComponent<engine::RichTextLabel>();
          }
          return o;
        });
    Build();
    scroll->velocity = setup.velocity;
    scroll->decelerationRate = setup.decelerationRate;
    engine.Tick(kFrame);
  }

  // Ticks until `seconds` of unscaled time have passed.
  void Run(float seconds) {
    const double end = engine.time().unscaledTime() + seconds;
    while (engine.time().unscaledTime() < end - 1e-5) engine.Tick(kFrame);
  }

  LevelText& Entry(size_t index) const { return *menu->levelTextList().at(index); }
  float T() const { return menu->textSize(); }
  std::vector<std::string> Colors() const {
    std::vector<std::string> names;
    for (const auto& entry : menu->levelTextList()) names.push_back(ColorName(entry->text->color));
    return names;
  }
  // Entries whose button starts their level when clicked (locked ones only explain).
  std::vector<int> Startable() const {
    std::vector<int> indices;
    for (const auto& entry : menu->levelTextList()) {
      store->SetInt("currentlevel", -1);
      entry->button->clicked.Raise();
      if (store->GetInt("currentlevel", -1) == entry->levelIndex)
        indices.push_back(entry->levelIndex);
    }
    return indices;
  }

  static constexpr float kFrame = 1.0f / 60.0f;

  engine::Engine engine;
  GameSceneSource sceneSource;
  std::unique_ptr<engine::Store> store;
  std::vector<std::unique_ptr<LevelData>> levelData;
  std::vector<std::unique_ptr<testing_support::CodeTemplate>> levels;
  std::unique_ptr<testing_support::CodeTemplate> entryTemplate;
  std::unique_ptr<engine::AudioClip> clip;
  LevelPackData pack;
  Kestrel::Core::Data::GameData gameData;
  Kestrel::Core::Data::MenuData menuData;
  Kestrel::Core::Data::ColorData colors;

  MenuManager* menu = nullptr;
  engine::ScrollView* scroll = nullptr;
  engine::RectTransform* content = nullptr;
  engine::RectTransform* shade = nullptr;
  engine::RichTextLabel* packName = nullptr;
  engine::RichTextLabel* progressText = nullptr;
  engine::RichTextLabel* playText = nullptr;
  engine::Button* playButton = nullptr;
  engine::RichTextLabel* playButtonText = nullptr;
  engine::RichTextLabel* lockMessage = nullptr;
  engine::AudioSource* tick = nullptr;

 private:
  engine::RichTextLabel& Label(engine::SceneObject& parent, std::string name) {
    engine::SceneObject& o = engine.scene().CreateObject(std::move(name), &parent);
    o.AddComponent<engine::RectTransform>();
    return o.AddComponent<engine::RichTextLabel>();
  }

  void Build() {
    engine::Scene& scene = engine.scene();
    engine::SceneObject& ui = scene.CreateObject("UI");
    ui.AddComponent<engine::Canvas>();
    ui.AddComponent<engine::RectTransform>();
    engine::SceneObject& viewport = scene.CreateObject("Viewport", &ui);
    auto& window = viewport.AddComponent<engine::RectTransform>();
    window.sizeDelta = {600.0f, kWindow};
    viewport.AddComponent<engine::UiImage>();
    scroll = &viewport.AddComponent<engine::ScrollView>();
    engine::SceneObject& list = scene.CreateObject("Content", &viewport);
    content = &list.AddComponent<engine::RectTransform>();
    content->anchorMin = {0.0f, 1.0f};
    content->anchorMax = {1.0f, 1.0f};
    content->pivot = {0.5f, 1.0f};
    content->sizeDelta = {0.0f, 0.0f};
    scroll->content = content;
    shade = &scene.CreateObject("Shade", &ui).AddComponent<engine::RectTransform>();
    packName = &Label(ui, "Pack Name");
    progressText = &Label(ui, "Progress");
    playText = &Label(ui, "Play");
    playText->object().SetActive(false);
    engine::SceneObject& play = scene.CreateObject("Play Button", &ui);
    play.AddComponent<engine::RectTransform>();
    play.AddComponent<engine::UiImage>();
    playButton = &play.AddComponent<engine::Button>();
    playButtonText = &Label(play, "Caption");
    lockMessage = &Label(ui, "Lock Message");

    engine::SceneObject& menuObject = scene.CreateObject("Menu");
    tick = &menuObject.AddComponent<engine::AudioSource>();
    tick->SetClip(clip.get());
    menu = &menuObject.AddComponent<MenuManager>();
    menu->levelPacks = {&pack};
    menu->packName = packName;
    menu->packProgress = progressText;
    menu->playText = playText;
    menu->levelSelectScroll = scroll;
    menu->levelSelectViewport = &window;
    menu->levelSelectContent = content;
    menu->levelSelectText = entryTemplate.get();
    menu->shade = shade;
    menu->audioSource = tick;
    menu->mainData = &gameData;
    menu->menuData = &menuData;
    menu->colorData = &colors;
    menu->playButton = playButton;
    menu->playButtonText = playButtonText;
    menu->lockMessage = lockMessage;
    scene.Attach(ui);
    scene.Attach(menuObject);
  }
};

// Levels with 3, 3, 1 and 0 tasks: 11 goals in all, counting each level's own completion.
TEST(MenuManagerTest, StoredProgressSetsColoursCountsAndTheStartingEntry) {
  const struct {
    const char* name;
    std::map<std::string, int32_t> stored;
    std::vector<std::string> colors;
    int completed;
    int firstIncomplete;
  } cases[] = {
      {"no progress", {}, {"white", "disabled", "disabled", "disabled"}, 0, 0},
      {"completed, no task: 25 %",
       {{"level0completed", 0}},
       {"bronze", "white", "disabled", "disabled"},
       1,
       1},
      {"two of three tasks: 75 %",
       {{"level0completed", 0}, {"level0tasks", 0b011}},
       {"silver", "white", "disabled", "disabled"},
       3,
       1},
      {"all three tasks: 100 %",
       {{"level0completed", 0}, {"level0tasks", 0b111}},
       {"gold", "white", "disabled", "disabled"},
       4,
       1},
      {"bits above 7 do not count",
       {{"level0tasks", 0x0F01}},
       {"white", "disabled", "disabled", "disabled"},
       1,
       0},
      // Level 2 (one task, done) is 100 % of its own two goals; level 3 is locked because
      // only two completed levels were counted by its turn.
      {"levels 0 and 2 completed",
       {{"level0completed", 0}, {"level2completed", 0}, {"level2tasks", 1}},
       {"bronze", "white", "gold", "disabled"},
       3,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScene scene({.taskCounts = {3, 3, 1, 0}, .stored = c.stored});
    const MenuManager& menu = *scene.menu;
    EXPECT_EQ(scene.Colors(), c.colors);
    EXPECT_EQ(menu.completedTasks(), c.completed);
    EXPECT_EQ(menu.totalTasks(), 11);
    EXPECT_EQ(menu.firstIncompleteLevel(), c.firstIncomplete);
    EXPECT_EQ(scene.progressText->text,
              "<sprite=7><#fff>" + std::to_string(c.completed) + "</color>/11");
    // The first incomplete level sits in the window's centre row.
    EXPECT_FLOAT_EQ(scene.content->anchoredPosition.y, scene.T() * c.firstIncomplete);
    EXPECT_EQ(menu.selectedIndex(), c.firstIncomplete);
    std::vector<int> unlocked;
    for (size_t i = 0; i < c.colors.size(); ++i)
      if (c.colors[i] != "disabled") unlocked.push_back(static_cast<int>(i));
    EXPECT_EQ(scene.Startable(), unlocked);
  }
}

TEST(MenuManagerTest, ShowsThePackAssetsOwnNameAndNumbersTheEntriesFromOne) {
  MenuScene scene({.taskCounts = {2, 2, 2}});
  EXPECT_EQ(scene.packName->text, "pack");  // not the record's "First Tracks"
  ASSERT_EQ(scene.menu->levelTextList().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(scene.Entry(i).levelIndex, static_cast<int>(i));
    EXPECT_EQ(scene.Entry(i).text->text, std::to_string(i + 1));
    EXPECT_EQ(scene.Entry(i).object().parent(), &scene.content->object());
  }
  EXPECT_TRUE(scene.playText->object().activeSelf());
}

TEST(MenuManagerTest, SpacerRowsAndRowHeightFollowTheEntriesOnScreen) {
  const struct {
    int onScreen;
    int spacers;
  } cases[] = {{1, 0}, {5, 2}, {4, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.onScreen);
    MenuScene scene({.taskCounts = std::vector<int>(10, 1), .onScreen = c.onScreen});
    const float T = kWindow / static_cast<float>(c.onScreen);
    EXPECT_EQ(scene.menu->textOffsets(), c.spacers);
    EXPECT_FLOAT_EQ(scene.T(), T);
    EXPECT_FLOAT_EQ(scene.content->size().y, T * static_cast<float>(10 + 2 * c.spacers));
    EXPECT_FLOAT_EQ(scene.content->size().x, 600.0f);  // the width is kept
    ASSERT_EQ(scene.menu->levelTextList().size(), 10u);
    EXPECT_FLOAT_EQ(scene.Entry(0).rectTransform->anchoredPosition.y, -T * c.spacers);
    EXPECT_FLOAT_EQ(scene.Entry(9).rectTransform->anchoredPosition.y, -T * (9 + c.spacers));
  }

  // One entry on screen: the fades span no height. The entry just below the window has
  // its top on the window's bottom edge and must still get numbers, not NaNs.
  MenuScene one({.taskCounts = {1, 1, 1}, .onScreen = 1});
  const engine::ColorGradient& below = one.Entry(1).text->gradient;
  EXPECT_FLOAT_EQ(below.topLeft.a, 1.0f);
  EXPECT_FLOAT_EQ(below.bottomLeft.a, -0.25f);
  EXPECT_FLOAT_EQ(one.Entry(0).text->gradient.bottomRight.a, 1.0f);
  EXPECT_EQ(one.menu->selectedIndex(), 0);
}

// Ten levels, five on screen: rows of 200 units. 400 units below the window's top (H) an
// entry's top is fully visible; from 600 (L) it fades again; the live band is 300 to 500.
TEST(MenuManagerTest, EntriesFadeTowardsTheEdgesUnclampedAndTheCentreOnesAreLive) {
  MenuScene scene({.taskCounts = std::vector<int>(10, 1)});
  const struct {
    float scroll;
    int selected;
    bool playShown;
    float alphas[4][2];  // entries 0 to 3: top and bottom
    bool live[4];
  } cases[] = {
      {0.0f,
       0,
       true,
       {{1.0f, 1.0f}, {1.0f, 0.375f}, {0.375f, -0.25f}, {-0.25f, -0.25f}},
       {true, false, false, false}},
      // Within the prompt's 10 units of slack; entry 0's top has left the centre band.
      {10.0f,
       1,
       true,
       {{0.96875f, 1.0f}, {1.0f, 0.40625f}, {0.40625f, -0.21875f}, {-0.21875f, -0.25f}},
       {true, false, false, false}},
      // Both ends of the live band count: entries 1 (300 below the top) and 2 (500).
      {300.0f,
       2,
       false,
       {{0.0625f, 0.6875f}, {0.6875f, 1.0f}, {1.0f, 0.6875f}, {0.6875f, 0.0625f}},
       {false, true, true, false}},
      {900.0f,
       5,
       false,
       {{-0.25f, -0.25f}, {-0.25f, -0.25f}, {-0.25f, 0.0625f}, {0.0625f, 0.6875f}},
       {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scroll);
    scene.scroll->velocity = glm::vec2(0.0f);
    scene.content->anchoredPosition.y = c.scroll;
    scene.engine.Tick(MenuScene::kFrame);
    EXPECT_EQ(scene.menu->selectedIndex(), c.selected);
    EXPECT_EQ(scene.playText->object().activeSelf(), c.playShown);
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const LevelText& entry = scene.Entry(i);
      const engine::ColorGradient& g = entry.text->gradient;
      EXPECT_FLOAT_EQ(g.topLeft.a, c.alphas[i][0]);
      EXPECT_FLOAT_EQ(g.topRight.a, c.alphas[i][0]);
      EXPECT_FLOAT_EQ(g.bottomLeft.a, c.alphas[i][1]);
      EXPECT_FLOAT_EQ(g.bottomRight.a, c.alphas[i][1]);
      EXPECT_EQ(glm::vec3(g.topRight), kGradientRgb);
      EXPECT_EQ(glm::vec3(g.bottomLeft), kGradientRgb);
      EXPECT_EQ(entry.button->interactable, c.live[i]);
      EXPECT_EQ(entry.text->fontSize, c.live[i] ? 180.0f : 140.0f);
    }
  }
}

TEST(MenuManagerTest, StartingPastLevelOneTicksOnceInTheFirstFrameAndStopsASlowScroll) {
  // Level 1 in the centre is no change of selection: no tick.
  MenuScene atStart({.taskCounts = {1, 1, 1, 1}});
  atStart.Run(0.5f);
  EXPECT_FALSE(atStart.tick->isPlaying());

  // The selection moves from entry 0 to entry 2 in the first frame.
  MenuScene pastStart({.taskCounts = {1, 1, 1, 1},
                       .stored = {{"level0completed", 0}, {"level1completed", 0}},
                       .velocity = {0.0f, -60.0f}});
  EXPECT_EQ(pastStart.menu->selectedIndex(), 2);
  EXPECT_EQ(pastStart.scroll->velocity, glm::vec2(0.0f));
  EXPECT_TRUE(pastStart.tick->isPlaying());
  // Played once: the clip has run on since, never restarted.
  pastStart.Run(1.0f);
  EXPECT_EQ(pastStart.menu->selectedIndex(), 2);
  EXPECT_NEAR(pastStart.tick->time(), 1.0f, 1e-3f);
}

// Without deceleration of its own the list keeps its speed until a change of selection
// takes 100 units per second off; at 150 or less the next change stops it.
TEST(MenuManagerTest, EachChangeOfSelectionBrakesTheScrollUntilItStops) {
  const struct {
    const char* name;
    int completedLevels;  // the list starts centred on this level
    float speed;
    std::vector<float> atChanges;
    int lastSelected;
  } cases[] = {
      // The first frame already moves entry 0's top out of the centre band.
      {"up the list", 0, 520.0f, {420.0f, 320.0f, 220.0f, 120.0f, 0.0f}, 5},
      // The first frame's change, from entry 0 to entry 5, brakes too.
      {"down the list", 5, -620.0f, {-520.0f, -420.0f, -320.0f, -220.0f, -120.0f, 0.0f}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuSetup setup{.taskCounts = std::vector<int>(10, 1),
                    .velocity = {0.0f, c.speed},
                    .decelerationRate = 1.0f};
    for (int i = 0; i < c.completedLevels; ++i)
      setup.stored["level" + std::to_string(i) + "completed"] = 0;
    MenuScene scene(setup);
    std::vector<float> atChanges;
    int selected = 0;
    for (int frame = 0; frame < 600; ++frame) {
      if (scene.menu->selectedIndex() != selected) {
        selected = scene.menu->selectedIndex();
        atChanges.push_back(scene.scroll->velocity.y);
      }
      scene.engine.Tick(MenuScene::kFrame);
    }
    EXPECT_THAT(atChanges, testing::Pointwise(testing::FloatEq(), c.atChanges));
    EXPECT_EQ(selected, c.lastSelected);
  }
}

TEST(MenuManagerTest, ALockedEntryInTheCentreCannotStartItsLevel) {
  MenuScene scene({.taskCounts = {1, 1, 1}});
  scene.content->anchoredPosition.y = scene.T();  // level 2 (locked) in the centre
  scene.engine.Tick(MenuScene::kFrame);
  LevelText& locked = scene.Entry(1);
  ASSERT_TRUE(locked.button->IsInteractable());
  locked.button->Click();
  scene.Run(kResetTime + 0.5f);
  EXPECT_FALSE(scene.store->HasKey("currentlevel"));
  EXPECT_TRUE(scene.sceneSource.levelAtLoad.empty());
  EXPECT_FLOAT_EQ(scene.shade->anchoredPosition.x, -1800.0f);  // opened, never closed
}

TEST(MenuManagerTest, ALockedLevelSaysWhichLevelUnlocksItAndThePlayButtonPlaysTheCentredOne) {
  MenuScene scene({.taskCounts = {1, 1, 1, 1}, .stored = {{"level0completed", 0}}});
  EXPECT_FALSE(scene.lockMessage->object().activeSelf());
  EXPECT_EQ(scene.playButtonText->text, "<sprite=11> Play level 2");

  // Level 3 in the centre: locked. Its own tap and the play button both explain.
  scene.content->anchoredPosition.y = 2 * scene.T();
  scene.engine.Tick(MenuScene::kFrame);
  EXPECT_EQ(scene.playButtonText->text, "<sprite=12> Level 3");
  scene.Entry(2).button->Click();
  EXPECT_TRUE(scene.lockMessage->object().activeSelf());
  EXPECT_EQ(scene.lockMessage->text, "<sprite=12> Finish level 2 to unlock");
  scene.Run(1.5f);
  scene.playButton->Click();  // a second tap keeps it up for its full time again
  scene.Run(1.5f);
  EXPECT_TRUE(scene.lockMessage->object().activeSelf());
  scene.Run(1.0f);
  EXPECT_FALSE(scene.lockMessage->object().activeSelf());
  EXPECT_FALSE(scene.store->HasKey("currentlevel"));

  // Level 2 in the centre: the play button starts it.
  scene.content->anchoredPosition.y = scene.T();
  scene.engine.Tick(MenuScene::kFrame);
  scene.playButton->Click();
  EXPECT_EQ(scene.store->GetInt("currentlevel", -1), 1);
  scene.Run(kResetTime + 0.5f);
  EXPECT_THAT(scene.sceneSource.levelAtLoad, ElementsAre(1));
}

TEST(MenuManagerTest, EntriesShowTheLockOrTheTasksDoneAndTheBestTime) {
  MenuScene scene(
      {.taskCounts = {2, 3, 1},
       .stored = {{"level0completed", 0}, {"level0tasks", 0b01}, {"level0besttime", 4125}}},
      /*withDetails=*/true);
  EXPECT_EQ(scene.Entry(0).details->text, "<sprite=0>1/2\n<sprite=6>41.25");
  EXPECT_EQ(scene.Entry(1).details->text, "");  // open, never finished
  EXPECT_EQ(scene.Entry(2).details->text, "<sprite=12>");
}

TEST(MenuManagerTest, TapsBeforeTheLoadEachCloseTheShadeAndTheLastOneIsPlayed) {
  MenuScene scene(
      {.taskCounts = {1, 1, 1}, .stored = {{"level0completed", 0}, {"level1completed", 0}}});
  scene.engine.time().SetTimeScale(0.0f);  // the slides and the wait run on real time

  // The shade leaves to the left as the menu starts.
  EXPECT_LT(scene.shade->anchoredPosition.x, 0.0f);
  EXPECT_GT(scene.shade->anchoredPosition.x, -1800.0f);
  scene.Run(kResetTime);
  EXPECT_FLOAT_EQ(scene.shade->anchoredPosition.x, -1800.0f);

  scene.Entry(2).button->Click();
  EXPECT_EQ(scene.store->GetInt("currentlevel", -1), 2);
  EXPECT_FLOAT_EQ(scene.shade->anchoredPosition.x, 1800.0f);
  scene.Run(0.5f);
  EXPECT_LT(scene.shade->anchoredPosition.x, 1800.0f);

  scene.content->anchoredPosition.y = 0.0f;  // level 1 in the centre
  scene.engine.Tick(MenuScene::kFrame);
  scene.Entry(0).button->Click();
  EXPECT_EQ(scene.store->GetInt("currentlevel", -1), 0);
  EXPECT_FLOAT_EQ(scene.shade->anchoredPosition.x, 1800.0f);  // the new slide starts over

  // The first tap's wait ends first and loads the game scene; the menu goes with it.
  scene.Run(kResetTime - 0.6f);
  EXPECT_TRUE(scene.sceneSource.levelAtLoad.empty());
  scene.Run(0.2f);
  EXPECT_THAT(scene.sceneSource.levelAtLoad, ElementsAre(0));
  scene.Run(1.0f);
  EXPECT_THAT(scene.engine.scenesLoaded(), ElementsAre("Test Level"));
}

}  // namespace
