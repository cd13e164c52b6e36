#pragma once

#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "game/core/data/LevelData.h"
#include "game/core/data/TaskData.h"

namespace Kestrel::Core::UI {

// One line of a screen: a task (icon, progress towards a required value, crossed out once
// completed) or, with a required value of 0 or less, a live statistic (icon and value) that
// fades out a while after its latest change and then frees itself (type None).
class TaskNotificationText : public engine::Component {
  FALLLINE_COMPONENT(TaskNotificationText)

 public:
  using Type = Data::LevelTask::Type;

  Type notificationType() const { return notificationType_; }
  void SetNotificationType(Type type) { notificationType_ = type; }

  void Setup(Type type, float requiredValue, bool isFinished, bool isCompleted,
             bool showRequiredOnly);
  void IncreaseValue(float value);
  // Starts the fade-out after `animationDelay` seconds and frees the line once it ends.
  void ResetValue(float animationDelay);
  void ResetType();
  void ResetValueInstantly() { _value = 0.0f; }
  float GetValue() const { return _value; }
  void SetAsFinished() { _isFinished = true; }
  bool isCompleted() const { return _isCompleted || CheckConditions(); }
  bool CheckConditions() const;

  void ShowText();
  void ShowTextCountable(int32_t imageID, int32_t value, int32_t required, std::string_view suffix);
  void ShowTextFloat(int32_t imageID, float value, float required, std::string_view suffix);
  void StartCrossLine();
  void CrossLineInstantly();
  // After the finish: a goal row still not met shows the missed mark. Nothing otherwise.
  void MarkMissed();
  bool isMissed() const { return missed_; }
  // Both slide the anchored x to `x`, 15 % of the rest per physics step of real time.
  void Hide(float x);
  void Show(float x);
  void UpdateTextSize();
  // Narrows the words beside the value (when they shrink to fit) to end before the mark.
  void FitLabel();

  // Read-only views of the state, for the screens and tests.
  float required() const { return _required; }
  bool isFinished() const { return _isFinished; }
  bool showRequiredOnly() const { return _showRequiredOnly; }
  int32_t iconID() const { return _iconID; }
  float minDisplayValue() const { return _minDisplayValue; }

  engine::Ref<engine::RichTextLabel> _text;
  engine::Ref<engine::RectTransform> _transform;
  engine::Ref<engine::UiImage> _crossingLine;
  glm::vec4 _baseColor{1.0f};
  Data::TaskData* _tasksData = nullptr;
  // Optional, for goal rows: the goal in words, and the done (tick) or missed mark.
  engine::Ref<engine::RichTextLabel> _label;
  engine::Ref<engine::RichTextLabel> _mark;
  glm::vec4 _doneColor{1.0f, 0.82f, 0.16f, 1.0f};
  glm::vec4 _missedColor{0.95f, 0.45f, 0.4f, 1.0f};

  static constexpr int32_t kDoneIcon = 13;    // tick
  static constexpr int32_t kMissedIcon = 26;  // crossed circle
  static constexpr std::string_view kTimeUp = "time's up";

  static void Describe(engine::TypeBuilder<TaskNotificationText>& t) {
    t.Field("_text", &TaskNotificationText::_text)
        .Field("_transform", &TaskNotificationText::_transform)
        .Field("_crossingLine", &TaskNotificationText::_crossingLine)
        .Field("_baseColor", &TaskNotificationText::_baseColor)
        .Field("_tasksData", &TaskNotificationText::_tasksData)
        .Field("_label", &TaskNotificationText::_label)
        .Field("_mark", &TaskNotificationText::_mark)
        .Field("_doneColor", &TaskNotificationText::_doneColor)
        .Field("_missedColor", &TaskNotificationText::_missedColor)
        .Operation("IncreaseValue", &TaskNotificationText::IncreaseValue)
        .Operation("ResetValue", &TaskNotificationText::ResetValue)
        .Operation("ResetType", &TaskNotificationText::ResetType)
        .Operation("ResetValueInstantly", &TaskNotificationText::ResetValueInstantly)
        .Operation("SetAsFinished", &TaskNotificationText::SetAsFinished)
        .Operation("ShowText", &TaskNotificationText::ShowText)
        .Operation("StartCrossLine", &TaskNotificationText::StartCrossLine)
        .Operation("CrossLineInstantly", &TaskNotificationText::CrossLineInstantly)
        .Operation("Hide", &TaskNotificationText::Hide)
        .Operation("Show", &TaskNotificationText::Show)
        .Operation("UpdateTextSize", &TaskNotificationText::UpdateTextSize);
  }

 private:
  engine::TweenSystem& tweens();
  engine::Routine Slide(float x);
  void SetTextAlpha(float alpha);
  void FadeText(float alpha, float duration);
  // Replaces the label's text with `buffer_` (reusing the label's storage).
  void CommitText();
  void ShowLabel(const std::string& wording);
  void ShowMark();

  Type notificationType_ = Type::None;
  float _required = 0.0f;
  float _value = 0.0f;
  bool _isCompleted = false;
  bool _isFinished = false;
  bool _showRequiredOnly = false;
  int32_t _iconID = 0;
  float _minDisplayValue = 0.0f;
  bool missed_ = false;
  float roomWidth_ = -1.0f;  // the line's width in its content, kept on first resize
  bool crossed_ = false;          // the cross-out (the done highlight) has been started or filled
  engine::TweenHandle _sequence;  // the statistic's fade-out; empty handle when none

  engine::TweenSystem* tweens_ = nullptr;
  std::string buffer_;  // the text being built, kept to avoid allocating per increase
};

}  // namespace Kestrel::Core::UI
