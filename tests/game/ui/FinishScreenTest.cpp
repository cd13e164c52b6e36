#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/store/Store.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/GameData.h"
#include "game/core/data/TaskData.h"
#include "game/core/entities/Level.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/ui/FinishScreen.h"
#include "game/core/ui/TaskNotificationText.h"
#include "tests/game/support/CodeTemplate.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Data::ColorData;
using Kestrel::Core::Data::GameData;
using Kestrel::Core::Data::LevelData;
using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Data::TaskData;
using Kestrel::Core::Entities::Level;
using Kestrel::Core::Managers::LevelManager;
using Kestrel::Core::UI::FinishScreen;
using Kestrel::Core::UI::TaskNotificationText;
using testing::ElementsAre;
using testing::IsEmpty;
using Type = LevelTask::Type;

namespace {

using testing_support::kBronze;
using testing_support::kGold;
using testing_support::kSilver;
using testing_support::kWhite;
const glm::vec4 kUntouched{0.1f, 0.2f, 0.3f, 0.4f};

// Real seconds per tick; binary-exact, so the waits end on ticks.
constexpr float kStep = 1.0f / 64.0f;
constexpr int kLevels = 5;
constexpr int kCounter = 7;  // stored level counter: level index 2, level number 8

std::string ColorName(const glm::vec4& c) {
  return testing_support::MedalName(c);
}

// A finish screen with three goal rows, over a level manager whose current level index is 2
// (stored counter 7). Run() ticks and writes a timeline of what a player would notice:
// chimes with their pitch and the level colour, the buttons appearing, time scale changes.
class FinishScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    store = engine::Store::OpenInMemory(engine.log());
    engine.SetStore(store.get());
    testing_support::AddSilentAudio(engine);
    testing_support::AddUiWithContentFont(engine);

    testing_support::FillTaskData(taskData, {Type::CollectCheckpoints, Type::AirTime,
                                             Type::JumpCount, Type::FinishTime, Type::FinishLevel});
    taskData.completeAnimationTime = 0.25f;
    testing_support::FillMedalColors(colors);
    gameData.finishAnimationSpeedMult = 4.0f;
    controller.parameters.push_back({"FadeOut", engine::AnimParameterType::Trigger, 0.0f, false});

    levelTemplate = testing_support::MakeLevelTemplate(&levelData);
    levels = &engine.scene().Spawn("Levels").AddComponent<LevelManager>();
    for (int i = 0; i < kLevels; ++i) levels->levels.push_back(levelTemplate.get());

    engine::SceneObject& root = engine.scene().Spawn("Finish Screen");
    screen = &root.AddComponent<FinishScreen>();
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
    timeText = &engine.scene().Spawn("Time", &root).AddComponent<engine::RichTextLabel>();
    levelText->color = kUntouched;
    bottomText->color = kUntouched;
    animator = &root.AddComponent<engine::Animator>();
    animator->controller = &controller;
    buttons = &engine.scene().Spawn("Buttons", &root).AddComponent<engine::Animator>();
    buttons->SetEnabled(false);
    audio = &engine.scene().Spawn("Chime", &root).AddComponent<engine::AudioSource>();
    audio->SetClip(&chime);

    screen->levelManager = levels;
    screen->levelText = levelText;
    screen->levelBottomText = bottomText;
    screen->levelTimeText = timeText;
    screen->gameData = &gameData;
    screen->colorData = &colors;
    screen->animator = animator;
    screen->buttonsAnimator = buttons;
    screen->audioSource = audio;
  }

  // The level manager picks level index 2 from the stored counter; the screen gets `tasks`.
  void Finish(std::vector<LevelTask> levelTasks) {
    store->SetInt("currentlevel", kCounter);
    levels->Init();
    tasks = std::move(levelTasks);
    screen->SetGoals(tasks);
  }

  void StartReplay() {
    startedAt = engine.time().unscaledTime();
    screen->StartCompletedTasksAnimation();
    Sample();  // the replay runs up to its first wait at once
  }

  void Run(float seconds) {
    for (int i = 0, n = static_cast<int>(seconds / kStep); i < n; ++i) {
      engine.Tick(kStep);
      Sample();
    }
  }

  void Sample() {
    const double t = engine.time().unscaledTime() - startedAt;
    const bool playing = audio->isPlaying();
    if (playing && (!wasPlaying || audio->time() < lastAudioTime))
      timeline.push_back(
          fmt::format("{:.4f} chime {:.2f} {}", t, audio->pitch(), ColorName(levelText->color)));
    wasPlaying = playing;
    lastAudioTime = audio->time();
    if (buttons->enabled() != buttonsOn) {
      buttonsOn = buttons->enabled();
      timeline.push_back(fmt::format("{:.4f} buttons {}", t, buttonsOn ? "on" : "off"));
    }
    if (engine.time().timeScale() != timeScale) {
      timeScale = engine.time().timeScale();
      timeline.push_back(fmt::format("{:.4f} scale {:.2f}", t, timeScale));
    }
    for (size_t i = 0; i < rows.size(); ++i)
      lowestCross[i] = std::min(lowestCross[i], Cross(static_cast<int>(i)));
  }

  std::string Text(int row) const { return rows[static_cast<size_t>(row)]->_text->text; }
  float Cross(int row) const { return rows[static_cast<size_t>(row)]->_crossingLine->fillAmount; }
  std::string LogLine(size_t fromEnd) {
    const auto& lines = engine.log().Lines();
    return fromEnd < lines.size() ? lines[lines.size() - 1 - fromEnd].text : "";
  }

  engine::Engine engine;
  std::unique_ptr<engine::Store> store;
  TaskData taskData;
  ColorData colors;
  GameData gameData;
  LevelData levelData;
  engine::AnimatorController controller;
  // Long enough to still sound at the next chime: a restart shows as its time going back.
  engine::AudioClip chime{engine::WavData{8000, 1, std::vector<int16_t>(8000 * 5)}};
  std::unique_ptr<testing_support::CodeTemplate> levelTemplate;
  LevelManager* levels = nullptr;
  FinishScreen* screen = nullptr;
  std::vector<TaskNotificationText*> rows;
  engine::RichTextLabel* levelText = nullptr;
  engine::RichTextLabel* bottomText = nullptr;
  engine::RichTextLabel* timeText = nullptr;
  engine::Animator* animator = nullptr;
  engine::Animator* buttons = nullptr;
  engine::AudioSource* audio = nullptr;
  std::vector<LevelTask> tasks;

  std::vector<std::string> timeline;
  double startedAt = 0.0;
  bool wasPlaying = false;
  float lastAudioTime = 0.0f;
  bool buttonsOn = false;
  float timeScale = 1.0f;
  float lowestCross[3] = {1.0f, 1.0f, 1.0f};
};

TEST_F(FinishScreenTest, AFirstCompletionChimesHigherForEachGoalReached) {
  store->SetInt("level7completed", 0);  // keyed by the counter, not the index: no effect
  Finish({{Type::CollectCheckpoints, false, 5, 3},
          {Type::FinishTime, false, 28.5f, 30},
          {Type::JumpCount, false, 4, 4}});  // a third task is not shown nor replayed
  EXPECT_EQ(LogLine(1), "false");
  EXPECT_EQ(LogLine(0), "Color texts at start");
  EXPECT_EQ(ColorName(levelText->color), "white");
  EXPECT_EQ(Text(1), "<sprite=3>0/3");  // no race value before the replay
  EXPECT_EQ(Text(2), "<sprite=3>30.00");

  StartReplay();
  Run(2.5f);
  EXPECT_THAT(timeline, ElementsAre("0.0000 chime 1.00 bronze", "0.5000 chime 1.05 silver",
                                    "1.0000 chime 1.10 gold", "1.5000 buttons on"));
  EXPECT_EQ(bottomText->color, kGold);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cross(row), 1.0f) << row;
  EXPECT_EQ(Text(2), "<sprite=3>30.00");  // a finish time keeps showing the time to beat

  EXPECT_TRUE(tasks[0].isCompleted);  // marked in the caller's array
  EXPECT_TRUE(tasks[1].isCompleted);
  EXPECT_FALSE(tasks[2].isCompleted);
  EXPECT_EQ(store->GetInt("level2tasks", -1), 0b011);
  EXPECT_FALSE(store->HasKey("level7tasks"));
}

TEST_F(FinishScreenTest, ALevelFinishedBeforeWithNothingNewShowsTheButtonsAtOnce) {
  store->SetInt("level2completed", 0);
  Finish({{Type::AirTime, false, 1.0f, 3}});  // one task, missed: row 2 is empty
  EXPECT_EQ(LogLine(1), "true");
  EXPECT_EQ(LogLine(0), "Color texts at start");
  EXPECT_EQ(Cross(0), 1.0f);
  EXPECT_EQ(rows[2]->notificationType(), Type::None);
  EXPECT_EQ(ColorName(levelText->color), "bronze");  // 1 of 2 rows: 50 %

  StartReplay();
  EXPECT_TRUE(screen->IsCallPending("ResetAnimationSpeed"));
  Run(2.0f);
  EXPECT_THAT(timeline, ElementsAre("0.0000 buttons on"));
  EXPECT_EQ(ColorName(levelText->color), "bronze");
  EXPECT_EQ(lowestCross[0], 1.0f);  // never restarted its cross-out
  EXPECT_EQ(Text(1), "<sprite=3>1.00/3.00 s");
  EXPECT_EQ(Text(2), "");
  EXPECT_FALSE(tasks[0].isCompleted);
  EXPECT_EQ(store->GetInt("level2tasks", -1), 0);  // saved even though nothing changed
}

TEST_F(FinishScreenTest, ATaskFromAnEarlierRaceStartsCrossedOutAndDoesNotChime) {
  // Completed earlier, slower this time; the chimes count completions, not rows.
  Finish({{Type::FinishTime, true, 40.0f, 30}, {Type::JumpCount, false, 5, 4}});
  EXPECT_EQ(Cross(1), 1.0f);
  EXPECT_EQ(ColorName(levelText->color), "bronze");  // 1 of 3 rows

  StartReplay();
  Run(1.5f);
  EXPECT_THAT(timeline, ElementsAre("0.0000 chime 1.00 silver", "0.5000 chime 1.05 gold",
                                    "1.0000 buttons on"));
  EXPECT_EQ(lowestCross[1], 1.0f);
  EXPECT_EQ(Text(1), "<sprite=3>30.00");
  EXPECT_TRUE(tasks[0].isCompleted);
  EXPECT_EQ(store->GetInt("level2tasks", -1), 0b11);
}

TEST_F(FinishScreenTest, AFinishTimeIsCompletedAtOrUnderTheRequiredTime) {
  const struct {
    float raceTime;
    bool completed;
  } cases[] = {{29.99f, true}, {30.0f, true}, {30.01f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raceTime);
    store->DeleteAll();
    Finish({{Type::FinishTime, false, c.raceTime, 30}});
    screen->IncreaseValue(1);
    EXPECT_EQ(rows[1]->isCompleted(), c.completed);
    EXPECT_EQ(tasks[0].isCompleted, c.completed);
    EXPECT_EQ(store->GetInt("level2tasks", -1), c.completed ? 1 : 0);
    Run(0.5f);
    EXPECT_EQ(Cross(1), c.completed ? 1.0f : 0.0f);
    EXPECT_EQ(Text(1), "<sprite=3>30.00");
  }
}

TEST_F(FinishScreenTest, EveryRowStepSavesTheTasks) {
  Finish({{Type::CollectCheckpoints, false, 3, 3}});
  // The store is wiped before each step: the key comes back only if that step saved.
  const struct {
    int32_t index;
    int32_t bits;
  } steps[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {-1, 1}};  // 2: the empty row; 3, -1: no row
  for (const auto& s : steps) {
    SCOPED_TRACE(s.index);
    store->DeleteAll();
    screen->IncreaseValue(s.index);
    EXPECT_EQ(store->GetInt("level2tasks", -1), s.bits);
  }
  EXPECT_EQ(rows[2]->notificationType(), Type::None);
  EXPECT_EQ(Text(2), "");
  EXPECT_TRUE(rows[0]->isCompleted());
  EXPECT_TRUE(tasks[0].isCompleted);
}

TEST_F(FinishScreenTest, ATapSpeedsUpTheRestOfTheReplay) {
  Finish({{Type::CollectCheckpoints, false, 5, 3}, {Type::Glide, false, 60, 50}});
  StartReplay();
  Run(0.25f);  // half of the first pause at normal speed
  screen->SpeedUpAnimation();
  Sample();
  Run(1.0f);
  // The remaining 0.25 s of game time takes 0.0625 s, every later 0.5 s takes 0.125 s.
  EXPECT_THAT(timeline, ElementsAre("0.0000 chime 1.00 bronze", "0.2500 scale 4.00",
                                    "0.3125 chime 1.05 silver", "0.4375 chime 1.10 gold",
                                    "0.5625 buttons on", "0.6875 scale 1.00"));
}

TEST_F(FinishScreenTest, ATapOnceTheReplayIsOverSpeedsNothingUp) {
  Finish({{Type::CollectCheckpoints, false, 5, 3}});
  StartReplay();
  Run(1.0f);
  screen->SpeedUpAnimation();  // buttons up, the speed reset still pending
  Sample();
  Run(1.0f);
  screen->SpeedUpAnimation();  // after the reset: nothing would ever set it back
  Sample();
  Run(0.5f);
  EXPECT_THAT(timeline, ElementsAre("0.0000 chime 1.00 bronze", "0.5000 chime 1.05 gold",
                                    "1.0000 buttons on"));
  EXPECT_EQ(engine.time().timeScale(), 1.0f);
}

TEST_F(FinishScreenTest, TheLevelNumberBouncesOnGameTimeWhenRecoloured) {
  engine::Transform& scaled = levelText->transform();
  engine.time().SetTimeScale(0.0f);
  Finish({});  // colours the texts, which starts a bounce
  EXPECT_EQ(ColorName(levelText->color), "white");
  Run(0.125f);
  EXPECT_EQ(scaled.localScale(), glm::vec3(1.0f));  // paused game: no bounce yet

  engine.time().SetTimeScale(1.0f);
  Run(0.125f);
  EXPECT_FLOAT_EQ(scaled.localScale().x, 1.2f);
  EXPECT_EQ(scaled.localScale().x, scaled.localScale().y);
  Run(0.125f);
  EXPECT_EQ(scaled.localScale(), glm::vec3(1.0f));
}

TEST_F(FinishScreenTest, LevelNumberAndRaceTimeTexts) {
  engine::SceneObject& banner = engine.scene().Spawn("Pack Complete");
  screen->packComplete = &banner;
  levels->Init();
  screen->SetLevelText();
  EXPECT_EQ(levelText->text, "1");  // no stored counter
  EXPECT_FALSE(banner.activeSelf());
  // Past the pack the counter runs on; the number shown is the level's place in the pack,
  // and the pack's last level brings up the pack-complete banner.
  for (const auto& [counter, shown, last] :
       {std::tuple{11, "2", false}, std::tuple{4, "5", true}, std::tuple{9, "5", true}}) {
    store->SetInt("currentlevel", counter);
    levels->Init();
    screen->SetLevelText();
    EXPECT_EQ(levelText->text, shown) << counter;
    EXPECT_EQ(banner.activeSelf(), last) << counter;
  }

  const struct {
    float time;
    const char* text;
  } times[] = {{0.0f, "0.00"}, {12.5f, "12.50"}, {61.239f, "61.24"}, {100.004f, "100.00"}};
  for (const auto& t : times) {
    screen->SetLevelTime(t.time);
    EXPECT_EQ(timeText->text, t.text);
  }
}

TEST_F(FinishScreenTest, FadeOutHidesTheButtonsAndPlaysTheScreenOut) {
  buttons->SetEnabled(true);
  screen->FadeOut();
  EXPECT_FALSE(buttons->enabled());
  EXPECT_TRUE(animator->GetBool("FadeOut"));
}

TEST_F(FinishScreenTest, ContentNeedsItsRowsLabelsAndAssets) {
  EXPECT_EQ(screen->CheckContent(), "");
  screen->goals.resize(2);  // no row for a level's second task
  EXPECT_THAT(screen->CheckContent(), testing::HasSubstr("needs 3 goals"));
  screen->goals.clear();
  EXPECT_THAT(screen->CheckContent(), testing::HasSubstr("goals"));
  EXPECT_THAT(FinishScreen().CheckContent(), testing::Not(IsEmpty()));
}

TEST(FinishScreenBestTimeTest, SaysHowTheRaceComparesWithTheBest) {
  const std::optional<int32_t> none;
  const std::tuple<int32_t, std::optional<int32_t>, std::string> cases[] = {
      {2708, none, "new best!"},
      {2708, 2792, "new best!  \u22120.84 s"},
      {2800, 2708, "best 27.08  +0.92 s"},
      {2708, 2708, "best 27.08  +0.00 s"},
      {6005, 100, "best 1.00  +59.05 s"},
  };
  for (const auto& [race, best, text] : cases)
    EXPECT_EQ(FinishScreen::BestTimeText(race, best), text) << race;
}

}  // namespace
