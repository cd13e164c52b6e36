#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/ColorData.h"
#include "game/core/data/LevelData.h"
#include "game/core/ui/TaskNotificationText.h"

namespace Kestrel::Core::UI {

// The screen over the game scene before a race: the level number, "Completed" under it for a
// level finished before (both tinted by how much of the level is done), and the goal rows:
// row 0 the finish-the-level goal, rows 1 and 2 the level's first two tasks.
class StartScreen : public engine::Component {
  FALLLINE_COMPONENT(StartScreen)

 public:
  std::vector<engine::Ref<TaskNotificationText>> goals;  // one more row than tasks shown
  engine::Ref<engine::RichTextLabel> levelText;
  engine::Ref<engine::RichTextLabel> levelBottomText;
  Data::ColorData* colorData = nullptr;
  engine::Ref<engine::Animator> animator;       // has the bool GameCostants::gameStart
  engine::Ref<engine::SceneObject> homeButton;  // shown only while the screen is up

  // Sets the rows up from the level's tasks with their stored progress; call before
  // SetLevelText, which counts the completed rows.
  void SetGoals(const std::vector<Data::LevelTask>& tasks);
  // `currentLevel` is the level index for the completion key; the number shown is the stored
  // level counter plus 1.
  void SetLevelText(int32_t currentLevel);
  void HideScreen();
  void ShowScreen();

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<StartScreen>& t) {
    t.Field("goals", &StartScreen::goals)
        .Field("levelText", &StartScreen::levelText)
        .Field("levelBottomText", &StartScreen::levelBottomText)
        .Field("colorData", &StartScreen::colorData)
        .Field("animator", &StartScreen::animator)
        .Field("homeButton", &StartScreen::homeButton)
        .Operation("SetLevelText", &StartScreen::SetLevelText)
        .Operation("HideScreen", &StartScreen::HideScreen)
        .Operation("ShowScreen", &StartScreen::ShowScreen);
  }

 private:
  void SetScreenShown(bool shown);
};

}  // namespace Kestrel::Core::UI
