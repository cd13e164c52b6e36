/*
 * Runs the level selection: a scrolling list with one entry per level of the current pack,
 * coloured by stored progress. At the start it first collects a colour and a details text for each
 * level, then builds the entries from them, so both lists share the level index. After every frame
 * the scroll position decides which entries can be clicked, how they fade and which one is
 * selected; a change of selection clicks, relabels the play button and brakes the scroll. Starting
 * a level writes its index to the store and loads the game scene once the shade has had time to
 * close.
 */
#include "game/core/managers/MenuManager.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Store.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/data/GameCostants.h"
#include "game/core/entities/Level.h"
#include "game/core/managers/LevelManager.h"
#include "game/core/ui/ShadeSlide.h"

namespace Kestrel::Core::Managers {

using Data::GameCostants;

namespace {

constexpr const char* kGameScene = "Test Level";
constexpr float kFadeEdgeAlpha = -0.25f;      // at the window's edges; draws as transparent
constexpr float kPlayTextSlack = 10.0f;       // UI units of scroll past the first incomplete level
constexpr float kFullStopFactor = 1.5f;       // of speedDecrement: slower than this stops at once
constexpr uint32_t kCountedTaskBits = 0xFFu;  // only tasks 0 to 7 count towards the progress

// t outside [0, 1] is held at the ends. With one entry on screen the fade spans no height
// and 0 / 0 may come in: it counts as 0.
float Clamp01(float t) {
  // NaN fails every comparison, so the negated test catches it; with t <= 0 it would slip through
  // and come out as 1.
  if (!(t > 0.0f)) return 0.0f;
  return t < 1.0f ? t : 1.0f;
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}

// The name the content stores an asset under: its file name without the extension
// ("assets/levels/pack.json" is "pack").
std::string AssetName(const engine::Asset& asset) {
  return std::filesystem::path(asset.path()).stem().string();
}

// The tasks of the level a template builds. The template is built detached (no handler of
// it runs) to read its Level, then thrown away.
int32_t LevelTaskCount(engine::Scene& scene, const engine::Template* level) {
  if (!level) return 0;
  // Read from the content when the template can tell, without building the whole level.
  if (const auto* data = dynamic_cast<const Data::LevelData*>(
          level->FindRootAsset(engine::TypeOf<Entities::Level>(), "levelData")))
    return static_cast<int32_t>(data->levelTasks.size());
  engine::SceneObject& copy = level->Build(scene, nullptr);
  const auto* root = copy.GetComponent<Entities::Level>();
  const int32_t count =
      root && root->levelData ? static_cast<int32_t>(root->levelData->levelTasks.size()) : 0;
  // The count is taken before this, because root belongs to the copy.
  scene.Destroy(copy);
  return count;
}

}  // namespace

// Reports the first thing missing. Much of the code below uses these fields without a check, while
// playButton, playButtonText and lockMessage may be left out and are tested where they are used.
std::string MenuManager::CheckContent() const {
  if (levelPacks.empty() || !levelPacks.front())
    return "MenuManager needs at least one level pack in levelPacks";
  if (!packName || !packProgress || !playText)
    return "MenuManager needs packName, packProgress and playText";
  if (!levelSelectScroll || !levelSelectViewport || !levelSelectContent || !levelSelectText)
    return "MenuManager needs levelSelectScroll, levelSelectViewport, levelSelectContent and "
           "levelSelectText";
  if (!shade || !audioSource) return "MenuManager needs shade and audioSource";
  if (!mainData || !menuData || !colorData)
    return "MenuManager needs mainData, menuData and colorData";
  // CreateUI divides the window's height by this number.
  if (menuData->levelsOnScreenAmmount < 1)
    return "MenuManager: menuData's levelsOnScreenAmmount must be at least 1";
  return {};
}

void MenuManager::OnCreate() {
  // The game scene sets the time scale to 0 between attempts, so the menu sets its own rather than
  // rely on what was there before.
  engine().time().SetTimeScale(1.0f);
}

void MenuManager::OnStart() {
  // Has to come before CreateUI, which reads the colours, the details and the first incomplete
  // level gathered here.
  GetCurrentLevelPackInfo();
  CreateUI();
  OpenShade(mainData->levelResetTime);
}

void MenuManager::OnAfterFrame() {
  UpdateButtonActivation();
  // Picks _selectedIndex, which UpdateScrollRectVelocity then compares with the previous one;
  // swapped, the sound and the label would lag a frame behind.
  UpdateTextAlphaColors();
  UpdateScrollRectVelocity();
}

// Each level is worth its tasks plus one for finishing it. A finished level with 2 of 3 tasks done
// adds 3 to the completed count and 4 to the total, and its colour is looked up at 100 / 4 * 3 =
// 75 percent.
void MenuManager::GetCurrentLevelPackInfo() {
  _currentLevelPack = levelPacks[static_cast<size_t>(_currentLevelPackIndex)];
  _completedTasks = 0;
  _totalTasks = 0;
  const engine::Store* store = engine().store();
  const auto& levels = _currentLevelPack->levels;
  _levelTextColors.reserve(levels.size());
  for (size_t level = 0; level < levels.size(); ++level) {
    const auto i = static_cast<int32_t>(level);
    const int32_t bits =
        store ? store->GetInt(LevelManager::Key(GameCostants::levelTasks, i), 0) : 0;
    const int32_t n = std::popcount(static_cast<uint32_t>(bits) & kCountedTaskBits);
    _completedTasks += n;
    const int32_t k = LevelTaskCount(scene(), levels[level]);

    glm::vec4 color = colorData->disabledColor;
    if (store && store->HasKey(LevelManager::Key(GameCostants::levelCompleted, i))) {
      ++_completedTasks;
      // Goes up once per finished level, so with levels finished in order it ends as the index of
      // the first one still to finish.
      ++_firstIncompleteLevel;
      color = colorData->GetCompletionColor(100.0f / static_cast<float>(k + 1) *
                                            static_cast<float>(n + 1));
    } else if (i == _firstIncompleteLevel) {
      // White marks the level to play next; later ones keep disabledColor. The colour is also the
      // lock state that CreateUI and IsUnlocked test, so an open level must not get a colour equal
      // to disabledColor.
      color = glm::vec4(1.0f);
    }
    _levelTextColors.push_back(color);
    _totalTasks += k + 1;
    // A locked level passes -1 for the lock icon, a finished one shows its tasks and best time,
    // and the open level still to be finished has no details.
    levelDetails_.push_back(
        color == colorData->disabledColor ? EntryDetails(i, -1, k)
        : store && store->HasKey(LevelManager::Key(GameCostants::levelCompleted, i))
            ? EntryDetails(i, n, k)
            : std::string());
  }

  packName->text = AssetName(*_currentLevelPack);
  packProgress->text = fmt::format("<sprite=7><#fff>{0}</color>/{1}", _completedTasks, _totalTasks);
}

// Adds s empty rows above and below the levels so that the first and last can reach the middle of
// the window. With 5 on screen, a height of 1000 and 10 levels, s is 2, a row is 200 high and the
// content 14 rows or 2800; level 0 sits in row 2 at y -400.
void MenuManager::CreateUI() {
  const int32_t onScreen = menuData->levelsOnScreenAmmount;
  const int32_t s = onScreen / 2;
  _textOffsets = s;
  _textSize = WindowHeight() / static_cast<float>(onScreen);
  const float T = _textSize;

  engine::RectTransform& content = *levelSelectContent;
  const auto levelCount = static_cast<int32_t>(_levelTextColors.size());
  const int32_t rows = levelCount + 2 * s;
  content.SetSize({content.size().x, T * static_cast<float>(rows)});

  _levelTextList.reserve(static_cast<size_t>(levelCount));
  // i counts rows with the empty ones included; i - s is the level index.
  for (int32_t i = s; i < rows - s; ++i) {
    engine::SceneObject& copy = scene().Instantiate(*levelSelectText, &content.object());
    UI::LevelText* entry = copy.GetComponentInChildren<UI::LevelText>(true);
    // An incomplete entry ends the build here, before the scroll position and the play button are
    // set up.
    if (!entry || !entry->text || !entry->rectTransform || !entry->button) {
      engine().log().Error("MenuManager: levelSelectText has no complete LevelText");
      return;
    }
    entry->levelIndex = i - s;
    // Named by its level number, so that a click by scene path reaches this entry.
    copy.SetName(fmt::format("{}", entry->levelIndex + 1));
    engine::RichTextLabel& label = *entry->text;
    label.color = _levelTextColors[static_cast<size_t>(entry->levelIndex)];
    label.text = fmt::format("{}", entry->levelIndex + 1);
    entry->rectTransform->anchoredPosition = {0.0f, -T * static_cast<float>(i)};
    if (entry->details)
      entry->details->text = levelDetails_[static_cast<size_t>(entry->levelIndex)];
    // Locked entries never start their level; a tap says what unlocks it.
    engine::Ref<UI::LevelText> held = entry;
    if (label.color != colorData->disabledColor) {
      entry->button->clicked.Subscribe(this, [this, held] {
        if (held) OnLevelClicked(*held);
      });
    } else {
      entry->button->clicked.Subscribe(this, [this, held] {
        if (held) ShowLockMessage(held->levelIndex);
      });
    }
    _levelTextList.emplace_back(entry);
  }

  // One row of scroll per level brings the first incomplete one to the middle. For level 3 with
  // rows of 200 the content moves to 600; the entry at -1000 is then 400 below the top, where
  // level 0 is without scrolling.
  content.anchoredPosition = {0.0f, T * static_cast<float>(_firstIncompleteLevel)};
  playText->object().SetActive(true);
  if (playButton) playButton->clicked.Subscribe(this, [this] { PlaySelected(); });
  if (lockMessage) lockMessage->object().SetActive(false);
  // Later updates come only with a change of selection, so the first label is written here.
  ShowPlayButtonText();
}

// The content moves up as it scrolls and entries lie at negative y, so the sum is negated to grow
// downwards from 0 at the window's top.
float MenuManager::DistanceBelowTop(const UI::LevelText& entry) const {
  return -(levelSelectContent->anchoredPosition.y + entry.rectTransform->anchoredPosition.y);
}

void MenuManager::UpdateButtonActivation() {
  const float V = WindowHeight();
  // An entry is live while the window's middle line lies within its row. With a height of 1000 and
  // rows of 200 that is a distance of 300 to 500. Both ends count, so two neighbours are live when
  // the line falls exactly between them.
  const float lower = V * 0.5f - _textSize;
  const float upper = V * 0.5f;
  for (const engine::Ref<UI::LevelText>& ref : _levelTextList) {
    UI::LevelText* entry = ref.get();
    if (!entry) continue;
    const float d = DistanceBelowTop(*entry);
    const bool live = lower <= d && d <= upper;
    entry->text->fontSize = live ? kLiveFontSize : kFontSize;
    entry->button->interactable = live;
  }
}

void MenuManager::UpdateTextAlphaColors() {
  const float V = WindowHeight();
  const float T = _textSize;
  // H and L are the top and bottom edges of a row centred in the window: 400 and 600 for a height
  // of 1000 and rows of 200. Entries fade from there towards the window's edges. At distance 200
  // the top gets Lerp(-0.25, 1, 0.5) = 0.375 and the bottom 1; at 600 it is the other way round.
  const float H = (V - T) * 0.5f;
  const float L = (V + T) * 0.5f;
  for (size_t index = 0; index < _levelTextList.size(); ++index) {
    UI::LevelText* entry = _levelTextList[index].get();
    if (!entry) continue;
    engine::ColorGradient& gradient = entry->text->gradient;
    const float d = DistanceBelowTop(*entry);
    float top = 1.0f;
    float bottom = 1.0f;
    if (d < H) {
      top = Lerp(kFadeEdgeAlpha, 1.0f, d / H);
      bottom = Lerp(kFadeEdgeAlpha, 1.0f, (T + d) / H);
    } else if (d > H) {
      top = Lerp(1.0f, kFadeEdgeAlpha, (d - L) / H);
      bottom = Lerp(1.0f, kFadeEdgeAlpha, (T + d - L) / H);
    }
    // The range is one row high and leaves out its lower end, so of two neighbours only one is
    // selected: at 400 and 600 it is the one at 400. When no entry is in range the last selection
    // stays.
    if (H <= d && d < L) _selectedIndex = static_cast<int32_t>(index);
    gradient.topLeft.a = top;
    gradient.topRight.a = top;
    gradient.bottomLeft.a = bottom;
    gradient.bottomRight.a = bottom;
    // The details have a single colour, so they take the mean of both edges: 0.375 and 1 give
    // 0.6875.
    if (entry->details) entry->details->color.a = Clamp01((top + bottom) * 0.5f);
  }
  const float C = levelSelectContent->anchoredPosition.y;
  // Shown until the list is scrolled more than the slack past the first incomplete level: up to
  // 610 for level 3 with rows of 200.
  playText->object().SetActive(C <= T * static_cast<float>(_firstIncompleteLevel) + kPlayTextSlack);
}

// Acts once per newly selected entry, so a fling loses speed with each change of selection. With a
// decrement of 100, a speed of 400 drops to 300 and -400 to -300, while 150 or less stops at once.
// Stopping below 1.5 decrements keeps the subtraction from reversing the direction.
void MenuManager::UpdateScrollRectVelocity() {
  if (_selectedIndex == _prevSelectedIndex) return;
  _prevSelectedIndex = _selectedIndex;
  PlaySound();
  ShowPlayButtonText();
  engine::ScrollView& scroll = *levelSelectScroll;
  const glm::vec2 v = scroll.velocity;
  const float decrement = menuData->speedDecrement;
  if (std::fabs(v.y) <= decrement * kFullStopFactor) {
    scroll.velocity = glm::vec2(0.0f);
  } else {
    const float sign = v.y < 0.0f ? -1.0f : 1.0f;
    scroll.velocity = {v.x, v.y - sign * decrement};
  }
}

void MenuManager::PlaySound() {
  if (audioSource) audioSource->Play();
}

void MenuManager::OnLevelClicked(const UI::LevelText& entry) {
  // LevelManager::Init reads this counter in the game scene, so it has to be stored before the
  // scene loads.
  if (engine::Store* store = engine().store())
    store->SetInt(GameCostants::currentLevel, entry.levelIndex);
  StartRoutine(GoToGame(mainData->levelResetTime));
}

// A negative tasksDone stands for a locked level and gives the icon alone. The best time is stored
// in hundredths, so 1234 is shown as 12.34; without a stored time that line is left out.
std::string MenuManager::EntryDetails(int32_t levelIndex, int32_t tasksDone,
                                      int32_t taskCount) const {
  // ShowLockMessage and ShowPlayButtonText write 12 directly in their texts, so a change here has
  // to be made there too.
  constexpr int kLockIcon = 12;
  constexpr int kStarIcon = 0;
  constexpr int kClockIcon = 6;
  if (tasksDone < 0) return fmt::format("<sprite={}>", kLockIcon);
  std::string details = fmt::format("<sprite={}>{}/{}", kStarIcon, tasksDone, taskCount);
  const engine::Store* store = engine().store();
  const std::string key = LevelManager::Key(LevelManager::kBestTimeKey, levelIndex);
  if (store && store->HasKey(key))
    details += fmt::format("\n<sprite={}>{:.2f}", kClockIcon, store->GetInt(key, 0) / 100.0);
  return details;
}

bool MenuManager::IsUnlocked(int32_t levelIndex) const {
  // An index outside the list counts as locked.
  if (levelIndex < 0 || static_cast<size_t>(levelIndex) >= _levelTextColors.size()) return false;
  return _levelTextColors[static_cast<size_t>(levelIndex)] != colorData->disabledColor;
}

void MenuManager::PlaySelected() {
  if (_levelTextList.empty()) return;
  // A negative selection turns into a huge size_t and fails the test as well, so it falls back to
  // the first entry like one past the end.
  const size_t index = static_cast<size_t>(_selectedIndex) < _levelTextList.size()
                           ? static_cast<size_t>(_selectedIndex)
                           : 0;
  const UI::LevelText* entry = _levelTextList[index].get();
  if (!entry) return;
  if (IsUnlocked(entry->levelIndex)) {
    OnLevelClicked(*entry);
  } else {
    ShowLockMessage(entry->levelIndex);
  }
}

void MenuManager::ShowLockMessage(int32_t levelIndex) {
  if (!lockMessage) return;
  // Levels unlock in order: the one before a locked level is the one to finish.
  lockMessage->text = fmt::format("<sprite=12> Finish level {} to unlock", levelIndex);
  lockMessage->object().SetActive(true);
  // Another tap starts the display time afresh; otherwise the earlier call would hide the new
  // message too soon.
  CancelCall("HideLockMessage");
  CallLater("HideLockMessage", lockMessageTime);
}

void MenuManager::HideLockMessage() {
  if (lockMessage) lockMessage->object().SetActive(false);
}

void MenuManager::ShowPlayButtonText() {
  if (!playButtonText || _levelTextList.empty()) return;
  // The same fallback as in PlaySelected, so that the label names the level the button starts.
  const size_t index = static_cast<size_t>(_selectedIndex) < _levelTextList.size()
                           ? static_cast<size_t>(_selectedIndex)
                           : 0;
  const UI::LevelText* entry = _levelTextList[index].get();
  if (!entry) return;
  const int32_t number = entry->levelIndex + 1;
  playButtonText->text = IsUnlocked(entry->levelIndex)
                             ? fmt::format("<sprite=11> Play level {}", number)
                             : fmt::format("<sprite=12> Level {}", number);
}

// OnLevelClicked passes levelResetTime as the delay, the same time the shade takes to close, so
// the scene changes behind it. The wait counts real seconds and does not depend on the time scale.
engine::Routine MenuManager::GoToGame(float delay) {
  CloseShade(mainData->levelResetTime);
  co_await engine::WaitRealSeconds(delay);
  engine().LoadScene(kGameScene);
}

// The shade rests at x 0 when closed. It leaves towards negative x and comes in from positive x,
// so closing and opening move it in the same direction.
void MenuManager::OpenShade(float duration) {
  SlideShade(0.0f, -kShadeOffset, duration);
}

void MenuManager::CloseShade(float duration) {
  SlideShade(kShadeOffset, 0.0f, duration);
}

void MenuManager::SlideShade(float fromX, float toX, float duration) {
  if (shade)
    UI::SlideShade(engine().RequireSystem<engine::TweenSystem>(), *shade, fromX, toX, duration);
}

}  // namespace Kestrel::Core::Managers
