/*
 * Drives a single TaskNotificationText and reads back its label, cross-out image and size. Setup
 * chooses the kind, target and state; IncreaseValue then adds progress, rebuilds the text and may
 * start an animation, which moves on as the engine ticks. A target of 0 makes the line a
 * statistic, which starts hidden, appears once it has enough to show and later frees itself; a
 * target above 0 makes it a task, which is visible at once and is crossed out when met. The line
 * is reused within tests, so Setup also has to clear what the last use left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/TaskData.h"
#include "game/core/ui/TaskNotificationText.h"
#include "tests/game/support/GameFixtures.h"

using Kestrel::Core::Data::LevelTask;
using Kestrel::Core::Data::TaskData;
using Kestrel::Core::UI::TaskNotificationText;
using Type = LevelTask::Type;

namespace {

class TaskNotificationTextTest : public testing::Test {
 protected:
  void SetUp() override {
    // The animation tests are timed against these values: a statistic starts to fade 1 s after its
    // latest increase and is gone at 1.5 s, and a cross-out takes 0.4 s.
    data.fadeAnimationDelay = 1.0f;
    data.fadeAnimationTime = 0.5f;
    data.completeAnimationTime = 0.4f;
    // The order matters: the threshold test reaches the air time entry by its index, 1.
    testing_support::FillTaskData(
        data, {Type::CollectCheckpoints, Type::AirTime, Type::JumpCount, Type::JumpDistance,
               Type::Glide, Type::FinishTime, Type::FinishLevel});

    engine::SceneObject& object = engine.scene().Spawn("Line");
    rect = &object.AddComponent<engine::RectTransform>();
    // The width is the room a value may take before it has to shrink; the height of 64 must
    // survive each change of the text.
    rect->sizeDelta = {300.0f, 64.0f};
    label = &object.AddComponent<engine::RichTextLabel>();
    cross = &engine.scene().Spawn("Cross", &object).AddComponent<engine::UiImage>();
    line = &object.AddComponent<TaskNotificationText>();
    line->_text = label;
    line->_transform = rect;
    line->_crossingLine = cross;
    // The alpha of 0.8 differs on purpose from both values that Setup gives, 1 for a task and 0
    // for a statistic, so a copied alpha would show.
    line->_baseColor = {0.2f, 0.4f, 0.6f, 0.8f};
    line->_tasksData = &data;
  }

  // Ticks in fixed steps. The small tolerance absorbs the rounding of the summed floats: 0.2 s in
  // steps of 0.02 must be 10 ticks, but a sum ending just under 0.2 would otherwise add an
  // eleventh.
  void Run(float seconds, float step = 0.02f) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += step) engine.Tick(step);
  }

  engine::Engine engine;
  TaskData data;
  engine::RectTransform* rect = nullptr;
  engine::RichTextLabel* label = nullptr;
  engine::UiImage* cross = nullptr;
  TaskNotificationText* line = nullptr;
};

// The increases are applied one after another and add up, so {1, 1} against a target of 5 reads
// "2/5".
struct TextCase {
  const char* name;
  Type type;
  float required;
  bool completed;
  bool requiredOnly;
  std::vector<float> increases;
  const char* text;
};

TEST_F(TaskNotificationTextTest, BuildsTheTextOfEachKind) {
  const TextCase cases[] = {
      {"air time statistic", Type::AirTime, 0, false, false, {1.234f}, "<sprite=3>1.23 s"},
      {"air time task", Type::AirTime, 3, false, false, {1.5f}, "<sprite=3>1.50/3.00 s"},
      {"completed distance shows required",
       Type::JumpDistance,
       40,
       true,
       false,
       {41.7f},
       "<sprite=3>40.00/40.00 m"},
      {"checkpoint task", Type::CollectCheckpoints, 5, false, false, {1, 1}, "<sprite=3>2/5"},
      {"checkpoint statistic", Type::CollectCheckpoints, 0, false, false, {2}, "<sprite=3>x2"},
      {"completed countable reads required",
       Type::CollectCheckpoints,
       5,
       true,
       false,
       {7},
       "<sprite=3>5/5"},
      {"required only shows the real count",
       Type::CollectCheckpoints,
       5,
       true,
       true,
       {7},
       "<sprite=3>7/5"},
      {"counts round down", Type::CollectCheckpoints, 5.9f, false, false, {2.99f}, "<sprite=3>2/5"},
      {"glide", Type::Glide, 10, false, false, {2.5f}, "<sprite=3>2.50/10.00 m"},
      {"finish time counts down", Type::FinishTime, 30, false, false, {12.5f}, "<sprite=3>17.50"},
      {"finish time used up", Type::FinishTime, 30, false, false, {31.25f}, "<sprite=3>time's up"},
      {"finish time completed still counts",
       Type::FinishTime,
       30,
       true,
       false,
       {12.5f},
       "<sprite=3>17.50"},
      {"finish time goal row", Type::FinishTime, 30, false, true, {}, "<sprite=3>30.00"},
      {"finish level", Type::FinishLevel, 1, false, false, {}, "<sprite=3>"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same line serves each case in turn, so this also checks that Setup drops the old value:
    // the second case reads 1.50, not 1.23 + 1.50.
    line->Setup(c.type, c.required, false, c.completed, c.requiredOnly);
    for (float v : c.increases) line->IncreaseValue(v);
    EXPECT_EQ(label->text, c.text);
    // The box is fitted to the text in width while its height stays as it was laid out.
    EXPECT_EQ(rect->size().x, label->preferredWidth());
    EXPECT_EQ(rect->size().y, 64.0f);
  }
}

// The wording fills {0} with the target, and the mark stays empty until the goal is met or
// declared missed. Once the tick is there, MarkMissed must leave it alone.
TEST_F(TaskNotificationTextTest, GoalRowsSayTheGoalInWordsAndMarkItDoneOrMissed) {
  data.labels = {{Type::CollectCheckpoints, "Collect {0} checkpoints"},
                 {Type::AirTime, "{0} s in the air"},
                 {Type::JumpCount, "{0} jumps {1}"}};  // a placeholder with nothing to fill it
  auto& words = engine.scene().Spawn("Words").AddComponent<engine::RichTextLabel>();
  auto& mark = engine.scene().Spawn("Mark").AddComponent<engine::RichTextLabel>();
  line->_label = &words;
  line->_mark = &mark;
  const std::string tick = "<sprite=13>";
  const std::string missed = "<sprite=26>";

  line->Setup(Type::CollectCheckpoints, 4, false, false, false);
  EXPECT_EQ(words.text, "Collect 4 checkpoints");
  EXPECT_EQ(mark.text, "");
  line->IncreaseValue(4);
  EXPECT_EQ(mark.text, tick);
  EXPECT_EQ(mark.color, line->_doneColor);
  line->MarkMissed();  // a met goal is never missed
  EXPECT_EQ(mark.text, tick);

  line->Setup(Type::AirTime, 2, false, false, false);
  // Seconds take one decimal unless the second one is not zero: 2 reads "2.0", while 2.04 further
  // down keeps both.
  EXPECT_EQ(words.text, "2.0 s in the air");
  EXPECT_EQ(mark.text, "");  // a new set-up forgets the last goal's mark
  line->IncreaseValue(1.5f);
  line->MarkMissed();
  EXPECT_EQ(mark.text, missed);
  EXPECT_EQ(mark.color, line->_missedColor);

  // A finish time is met through the finish screen's cross-out, not by an increase.
  line->Setup(Type::FinishTime, 30, false, false, true);
  // 20 of 30 seconds leaves time over, but that alone does not meet the goal. SetAsFinished and
  // StartCrossLine have to run before MarkMissed, or the row would still be open to being marked
  // missed.
  line->IncreaseValue(20);
  line->SetAsFinished();
  line->StartCrossLine();
  line->MarkMissed();
  EXPECT_EQ(mark.text, tick);

  line->Setup(Type::AirTime, 2.04f, false, false, false);  // a second decimal that counts
  EXPECT_EQ(words.text, "2.04 s in the air");
  line->Setup(Type::AirTime, 999.99f, false, false, false);
  EXPECT_EQ(words.text, "999.99 s in the air");

  line->Setup(Type::JumpCount, 3, false, false, false);
  // When a placeholder cannot be filled, the wording is shown as written, and {0} is not replaced
  // either.
  EXPECT_EQ(words.text, "{0} jumps {1}");
  line->Setup(Type::AirTime, 0, false, false, false);  // statistic lines have no wording
  EXPECT_EQ(words.text, "");
  line->MarkMissed();
  EXPECT_EQ(mark.text, "");
}

TEST_F(TaskNotificationTextTest, ALongValueAndItsWordsShrinkToStayInTheirRoomBeforeTheMark) {
  // The checks below compare measured text with fixed widths, so they depend on the font loaded
  // here.
  testing_support::AddUiWithContentFont(engine);
  data.labels = {{Type::JumpDistance, "Jump {0} m far"}};
  engine::SceneObject& row = rect->object();
  // Anchored and pivoted at its left edge, the value grows to the right, and its right edge
  // carries the words along.
  rect->anchorMin = rect->anchorMax = {0.0f, 0.5f};
  rect->pivot = {0.0f, 0.5f};
  label->fontSize = 40.0f;
  label->shrinkToFit = true;
  // Places a child at a single anchor point and returns its rectangle and label. The words hang on
  // the row's right edge and so follow the value; the mark hangs on the left edge and stays put
  // however wide the value gets.
  auto child = [&](const char* name, glm::vec2 anchor, glm::vec2 pivot, float x, float width,
                   float size) {
    engine::SceneObject& object = engine.scene().Spawn(name, &row);
    auto& childRect = object.AddComponent<engine::RectTransform>();
    childRect.anchorMin = childRect.anchorMax = anchor;
    childRect.pivot = pivot;
    childRect.anchoredPosition = {x, 0.0f};
    childRect.sizeDelta = {width, 60.0f};
    auto& text = object.AddComponent<engine::RichTextLabel>();
    text.fontSize = size;
    return std::make_pair(&childRect, &text);
  };
  // As the goal rows of the screens: the words after the value, the mark at a fixed place.
  auto [wordsRect, words] = child("Words", {1.0f, 0.5f}, {0.0f, 0.5f}, 18.0f, 420.0f, 30.0f);
  auto [markRect, mark] = child("Mark", {0.0f, 0.5f}, {0.5f, 0.5f}, 590.0f, 64.0f, 46.0f);
  words->shrinkToFit = true;
  line->_label = words;
  line->_mark = mark;
  // The mark is 64 wide and centred on 590, so it begins at 558. The words have to end 8 before
  // it, at 550.
  const float markLeft = 590.0f - 32.0f;

  line->Setup(Type::JumpDistance, 25, false, false, true);  // "25.00 m"
  const float shortValue = rect->size().x;
  EXPECT_LT(shortValue, 300.0f);
  EXPECT_NEAR(wordsRect->localX() + wordsRect->size().x, markLeft - 8.0f, 1e-3f);
  EXPECT_EQ(words->FittedFontSize(wordsRect->size().x), 30.0f);  // room enough

  line->Setup(Type::JumpDistance, 25, false, false, false);
  line->IncreaseValue(1035.33f);  // "1035.33/25.00 m": wider than the row's room
  EXPECT_GT(label->preferredWidth(), 300.0f);
  EXPECT_EQ(rect->size().x, 300.0f);
  EXPECT_LT(label->FittedFontSize(rect->size().x), 40.0f);
  // With the value at its full 300 and the words starting 18 after it, they have 550 - 318 = 232
  // left. That is too little at size 30, so their font shrinks as well.
  EXPECT_NEAR(wordsRect->localX() + wordsRect->size().x, markLeft - 8.0f, 1e-3f);
  EXPECT_LT(words->FittedFontSize(wordsRect->size().x), 30.0f);
}

TEST_F(TaskNotificationTextTest, SetupResetsColourAlphaAndCrossOut) {
  // A leftover fill that is neither empty nor full, to tell apart keeping it, filling it and
  // clearing it.
  cross->fillAmount = 0.3f;
  line->Setup(Type::FinishTime, 30, false, true, false);
  EXPECT_EQ(cross->fillAmount, 0.3f);  // a completed finish time keeps its fill
  EXPECT_EQ(label->color, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
  line->Setup(Type::AirTime, 3, false, true, false);
  EXPECT_EQ(cross->fillAmount, 1.0f);
  EXPECT_TRUE(line->isCompleted());
  line->Setup(Type::AirTime, 3, false, false, false);
  EXPECT_EQ(cross->fillAmount, 0.0f);
  EXPECT_FALSE(line->isCompleted());
  // A statistic starts empty and transparent, since there is nothing to report before its first
  // increase.
  line->Setup(Type::AirTime, 0, false, false, false);
  EXPECT_EQ(label->color, glm::vec4(0.2f, 0.4f, 0.6f, 0.0f));
  EXPECT_EQ(label->text, "");
}

TEST_F(TaskNotificationTextTest, StatisticShowsOnlyFromItsThreshold) {
  data.data[1].minDisplayValue = 0.5f;  // AirTime
  line->Setup(Type::AirTime, 0, false, false, false);
  // Below the threshold of 0.5 the value is kept but nothing appears, even after some ticks. The
  // next increase brings it to 0.3 + 0.2 = 0.5, and reaching the threshold exactly is enough to
  // show it.
  line->IncreaseValue(0.3f);
  Run(0.2f);
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(label->color.a, 0.0f);
  EXPECT_FLOAT_EQ(line->GetValue(), 0.3f);

  line->IncreaseValue(0.2f);
  EXPECT_EQ(label->text, "<sprite=3>0.50 s");
  Run(0.12f);
  EXPECT_EQ(label->color.a, 1.0f);
}

TEST_F(TaskNotificationTextTest, StatisticWithoutDataEntryShowsAtOnce) {
  // Without an entry there is no threshold to wait for, so even 0.01 appears, and the icon falls
  // back to sprite 0.
  data.data.clear();
  line->Setup(Type::JumpDistance, 0, false, false, false);
  line->IncreaseValue(0.01f);
  EXPECT_EQ(label->text, "<sprite=0>0.01 m");
}

TEST_F(TaskNotificationTextTest, JumpCountStatisticClearsItself) {
  line->Setup(Type::JumpCount, 0, false, false, false);
  // A jump count without a target has nothing to display: the increase frees the line at once
  // instead of starting the usual delay and fade.
  line->IncreaseValue(1);
  EXPECT_EQ(label->text, "");
  EXPECT_EQ(line->notificationType(), Type::None);
  EXPECT_EQ(line->GetValue(), 0.0f);

  line->Setup(Type::JumpCount, 3, false, false, false);  // as a task it counts
  line->IncreaseValue(1);
  EXPECT_EQ(label->text, "<sprite=3>1/3");
}

TEST_F(TaskNotificationTextTest, FinishTimeIsCrossedOutOnlyOnceFinished) {
  line->Setup(Type::FinishTime, 30, false, false, false);
  line->IncreaseValue(12.5f);
  // Longer than the 0.4 s cross-out, so an animation started too early by the increase would be
  // seen here.
  Run(1.0f);
  EXPECT_FALSE(line->isCompleted());
  EXPECT_EQ(cross->fillAmount, 0.0f);

  line->SetAsFinished();
  EXPECT_TRUE(line->isCompleted());
  // SetAsFinished completes the line, and the increase that follows starts the cross-out. An
  // increase of zero is enough, so no time has to be added.
  line->IncreaseValue(0.0f);
  Run(0.5f);
  EXPECT_EQ(cross->fillAmount, 1.0f);
}

TEST_F(TaskNotificationTextTest, CompletingIncreaseRestartsTheCrossOutFromZero) {
  line->Setup(Type::CollectCheckpoints, 2, false, false, false);
  // A stale fill: the increase that meets the target must start again from 0 rather than carry on
  // from 0.6.
  cross->fillAmount = 0.6f;
  line->IncreaseValue(1);
  EXPECT_EQ(cross->fillAmount, 0.6f);  // not yet met
  line->IncreaseValue(1);
  EXPECT_TRUE(line->isCompleted());
  EXPECT_EQ(cross->fillAmount, 0.0f);
  Run(0.2f);
  EXPECT_GT(cross->fillAmount, 0.0f);
  EXPECT_LT(cross->fillAmount, 1.0f);
  // 0.42 s in total, just past the 0.4 s the cross-out takes.
  Run(0.22f);
  EXPECT_EQ(cross->fillAmount, 1.0f);

  line->IncreaseValue(1);  // already completed: no second animation
  EXPECT_EQ(cross->fillAmount, 1.0f);
  EXPECT_EQ(label->text, "<sprite=3>2/2");
}

TEST_F(TaskNotificationTextTest, SlideMovesFifteenPercentPerStepOnRealTime) {
  engine.time().SetTimeScale(0.0f);  // paused game: the slide still runs
  line->Hide(-500.0f);
  const float step = engine.time().physicsStep();
  int moves = 0;
  float last = rect->anchoredPosition.x;
  // Moves are counted instead of frames, because a frame may pass without a slide step. The limit
  // of 200 ends the loop should the line never arrive.
  for (int frame = 0; frame < 200 && rect->anchoredPosition.x != -500.0f; ++frame) {
    engine.Tick(step);
    if (rect->anchoredPosition.x != last) ++moves;
    last = rect->anchoredPosition.x;
  }
  EXPECT_EQ(rect->anchoredPosition.x, -500.0f);
  // Each step covers 15 % of what is left, which alone would never quite arrive. After 67 steps
  // about 500 * 0.85^67 = 0.009 remains, and the 68th lands exactly on the target.
  EXPECT_EQ(moves, 68);

  // A new target mid-slide continues from where the line is.
  line->Show(0.0f);
  for (int i = 0; i < 10; ++i) engine.Tick(step);
  const float x = rect->anchoredPosition.x;
  // Ten steps back towards 0 leave 500 * 0.85^10, so the line is near -98.4. Turned round there,
  // its next step covers 15 % of the remaining 401.6 and ends near -158.7.
  EXPECT_NEAR(x, -500.0f * std::pow(0.85f, 10.0f), 0.01f);
  line->Hide(-500.0f);
  engine.Tick(step);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, x + (-500.0f - x) * 0.15f);
}

TEST_F(TaskNotificationTextTest, StatisticFadesAfterItsLatestIncreaseThenFreesItself) {
  const float step = 0.05f;
  line->Setup(Type::AirTime, 0, false, false, false);
  line->IncreaseValue(1.0f);
  Run(0.8f, step);
  EXPECT_EQ(label->color.a, 1.0f);
  line->IncreaseValue(0.5f);  // restarts the timing
  // Had the second increase not restarted the delay, the line would have been gone 1.5 s after the
  // first.
  Run(0.9f, step);            // 1.7 s after the first, 0.9 s after the latest increase
  EXPECT_EQ(label->color.a, 1.0f);
  EXPECT_EQ(line->notificationType(), Type::AirTime);
  // 1.25 s after the latest increase, which is 0.25 s into the 0.5 s fade; the next run ends at
  // 1.6 s, past the end at 1.5 s.
  Run(0.35f, step);  // midway through the fade
  EXPECT_GT(label->color.a, 0.0f);
  EXPECT_LT(label->color.a, 1.0f);
  EXPECT_EQ(line->notificationType(), Type::AirTime);
  Run(0.35f, step);  // past delay + fade time
  EXPECT_EQ(label->color.a, 0.0f);
  EXPECT_EQ(line->notificationType(), Type::None);
  EXPECT_EQ(line->GetValue(), 0.0f);
  EXPECT_EQ(label->text, "<sprite=3>1.50 s");  // already transparent, left as it was
}

}  // namespace
