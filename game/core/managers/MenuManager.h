#pragma once

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/ScrollView.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/GameData.h"
#include "game/core/data/LevelPackData.h"
#include "game/core/data/MenuData.h"
#include "game/core/ui/LevelText.h"
#include "game/core/ui/ShadeSlide.h"

namespace Kestrel::Core::Managers {

// The level select menu: the pack's name and progress over a vertical list with one
// numbered entry per level. The entry in the window's centre band is the selected one; the
// entry crossing the middle of the window is live (larger, clickable), and entries fade
// out towards the window's edges. Each change of selection ticks and brakes the scroll.
// Tapping an unlocked entry stores it as the current level, slides the shade in and loads
// the game scene.
//
// Layout the content must give: the list content anchored and pivoted at the window's top,
// entries pivoted and anchored at their top, and a window whose height is its sizeDelta y
// (not stretched vertically).
class MenuManager : public engine::Component {
  FALLLINE_COMPONENT(MenuManager)

 public:
  // Where the shade rests out of view, in canvas units beside the screen.
  static constexpr float kShadeOffset = UI::kShadeOffset;
  static constexpr float kLiveFontSize = 180.0f;  // UI units
  static constexpr float kFontSize = 140.0f;      // UI units

  // Content.
  std::vector<Data::LevelPackData*> levelPacks;
  engine::Ref<engine::RichTextLabel> packName;
  engine::Ref<engine::RichTextLabel> packProgress;
  engine::Ref<engine::RichTextLabel> playText;  // its object is shown or hidden
  engine::Ref<engine::ScrollView> levelSelectScroll;
  engine::Ref<engine::RectTransform> levelSelectViewport;
  engine::Ref<engine::RectTransform> levelSelectContent;
  engine::Template* levelSelectText = nullptr;  // one entry; its root carries a LevelText
  engine::Ref<engine::RectTransform> shade;     // covers the screen at x = 0
  engine::Ref<engine::AudioSource> audioSource;
  Data::GameData* mainData = nullptr;  // levelResetTime: shade slides and the load wait
  Data::MenuData* menuData = nullptr;
  Data::ColorData* colorData = nullptr;
  // Optional: a button that plays the centred level, its caption, and the line that
  // explains a locked level when one is tapped.
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::RichTextLabel> playButtonText;
  engine::Ref<engine::RichTextLabel> lockMessage;
  float lockMessageTime = 2.0f;  // seconds the explanation stays

  // Counts the pack's tasks and completions from the store and picks each entry's colour.
  void GetCurrentLevelPackInfo();
  // Builds the entries and scrolls the first incomplete level to the window's centre.
  void CreateUI();
  // The after-frame passes, in this order.
  void UpdateButtonActivation();
  void UpdateTextAlphaColors();
  void UpdateScrollRectVelocity();

  // Both slide on real time.
  void OpenShade(float duration);   // away to the left
  void CloseShade(float duration);  // in from the right
  void PlaySound();
  // Closes the shade, waits `delay` seconds of real time and loads the game scene.
  engine::Routine GoToGame(float delay);
  // Starts the centred level when it is unlocked; explains the lock otherwise.
  void PlaySelected();
  // "Finish level N to unlock", N being the level before the locked one.
  void ShowLockMessage(int32_t levelIndex);
  void HideLockMessage();
  bool IsUnlocked(int32_t levelIndex) const;

  // The time scale is the engine's and outlives the game scene, which may leave it paused
  // (start screen) or sped up (finish screen): the menu always runs at 1.
  void OnCreate() override;
  void OnStart() override;
  void OnAfterFrame() override;

  std::string CheckContent() const override;

  // Read-only views for tests and the run report.
  const Data::LevelPackData* currentLevelPack() const { return _currentLevelPack; }
  int32_t completedTasks() const { return _completedTasks; }
  int32_t totalTasks() const { return _totalTasks; }
  int32_t firstIncompleteLevel() const { return _firstIncompleteLevel; }
  int32_t selectedIndex() const { return _selectedIndex; }
  const std::vector<engine::Ref<UI::LevelText>>& levelTextList() const { return _levelTextList; }
  const std::vector<glm::vec4>& levelTextColors() const { return _levelTextColors; }
  float textSize() const { return _textSize; }
  int32_t textOffsets() const { return _textOffsets; }

  static void Describe(engine::TypeBuilder<MenuManager>& t) {
    t.Field("levelPacks", &MenuManager::levelPacks)
        .Field("packName", &MenuManager::packName)
        .Field("packProgress", &MenuManager::packProgress)
        .Field("playText", &MenuManager::playText)
        .Field("levelSelectScroll", &MenuManager::levelSelectScroll)
        .Field("levelSelectViewport", &MenuManager::levelSelectViewport)
        .Field("levelSelectContent", &MenuManager::levelSelectContent)
        .Field("levelSelectText", &MenuManager::levelSelectText)
        .Field("shade", &MenuManager::shade)
        .Field("audioSource", &MenuManager::audioSource)
        .Field("mainData", &MenuManager::mainData)
        .Field("menuData", &MenuManager::menuData)
        .Field("colorData", &MenuManager::colorData)
        .Operation("OpenShade", &MenuManager::OpenShade)
        .Operation("CloseShade", &MenuManager::CloseShade)
        .Field("playButton", &MenuManager::playButton)
        .Field("playButtonText", &MenuManager::playButtonText)
        .Field("lockMessage", &MenuManager::lockMessage)
        .Field("lockMessageTime", &MenuManager::lockMessageTime)
        .Range(0, 60)
        .Operation("PlaySound", &MenuManager::PlaySound)
        .Operation("PlaySelected", &MenuManager::PlaySelected)
        .Operation("HideLockMessage", &MenuManager::HideLockMessage);
  }

 private:
  void OnLevelClicked(const UI::LevelText& entry);
  void ShowPlayButtonText();
  // The lock, or the tasks done and the best time, of each level, in level order.
  std::string EntryDetails(int32_t levelIndex, int32_t tasksDone, int32_t taskCount) const;
  void SlideShade(float fromX, float toX, float duration);
  float WindowHeight() const { return levelSelectViewport->sizeDelta.y; }
  // How far the top edge of an entry lies below the window's top edge, in UI units.
  float DistanceBelowTop(const UI::LevelText& entry) const;

  Data::LevelPackData* _currentLevelPack = nullptr;
  int32_t _currentLevelPackIndex = 0;  // nothing changes it: the first pack is on show
  int32_t _completedTasks = 0;         // tasks done plus one per completed level
  int32_t _totalTasks = 0;             // tasks plus one per level
  int32_t _firstIncompleteLevel = 0;   // completed levels, counted in level order
  int32_t _prevSelectedIndex = 0;
  int32_t _selectedIndex = 0;                              // in _levelTextList
  std::vector<engine::Ref<UI::LevelText>> _levelTextList;  // in level order, no spacers
  std::vector<glm::vec4> _levelTextColors;                 // one per level
  std::vector<std::string> levelDetails_;                  // one per level
  float _textSize = 0.0f;                                  // one row's height, UI units
  int32_t _textOffsets = 0;                                // spacer rows at each end
};

}  // namespace Kestrel::Core::Managers
