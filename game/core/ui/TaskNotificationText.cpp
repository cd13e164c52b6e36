#include "game/core/ui/TaskNotificationText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace Kestrel::Core::UI {

namespace {

constexpr float kFadeInTime = 0.1f;      // seconds for a statistic to come back to full alpha
constexpr float kSlideFraction = 0.15f;  // of the remaining distance per move
constexpr float kSlideSnap = 0.01f;      // UI units; closer than this the slide snaps on

}  // namespace

engine::TweenSystem& TaskNotificationText::tweens() {
  // Taken on first use: the tracker may set a line up before the line's own OnCreate.
  if (!tweens_) tweens_ = &engine().RequireSystem<engine::TweenSystem>();
  return *tweens_;
}

bool TaskNotificationText::CheckConditions() const {
  switch (notificationType_) {
    case Type::None:
      return false;
    case Type::FinishTime:
      return _value <= _required && _isFinished;
    default:
      return _value >= _required;
  }
}

void TaskNotificationText::OnCreate() {
  ReserveText();
}

void TaskNotificationText::Setup(Type type, float requiredValue, bool isFinished, bool isCompleted,
                                 bool showRequiredOnly) {
  ReserveText();
  _isFinished = isFinished;
  notificationType_ = type;
  _required = requiredValue;
  _value = 0.0f;
  _showRequiredOnly = showRequiredOnly;
  const Data::TaskData::Data entry = _tasksData ? _tasksData->Find(type) : Data::TaskData::Data{};
  _iconID = entry.iconID;
  _minDisplayValue = entry.minDisplayValue;
  _isCompleted = isCompleted;
  missed_ = false;
  crossed_ = isCompleted;
  ShowLabel(requiredValue > 0.0f && _tasksData ? _tasksData->FindLabel(type) : std::string());
  ShowMark();

  if (_text) _text->color = _baseColor;
  SetTextAlpha(requiredValue > 0.0f ? 1.0f : 0.0f);

  if (_crossingLine) {
    if (!isCompleted) {
      _crossingLine->fillAmount = 0.0f;
    } else if (type != Type::FinishTime) {
      _crossingLine->fillAmount = 1.0f;
    }  // a completed finish time keeps the fill it has
  }

  if (requiredValue > 0.0f) {
    ShowText();
  } else if (_text) {
    _text->text.clear();
  }
}

void TaskNotificationText::IncreaseValue(float value) {
  _value += value;
  if (_required > 0.0f) {
    ShowText();
    if (!_isCompleted && CheckConditions()) {
      _isCompleted = true;
      ShowMark();
      if (_crossingLine) _crossingLine->fillAmount = 0.0f;
      StartCrossLine();
    }
    return;
  }
  if (_value < _minDisplayValue) return;  // accumulates unseen below the threshold
  CancelCall("ResetType");
  tweens().Kill(_sequence);
  _sequence = {};
  FadeText(1.0f, kFadeInTime);
  ResetValue(_tasksData ? _tasksData->fadeAnimationDelay : 0.0f);
  ShowText();
}

void TaskNotificationText::ResetValue(float animationDelay) {
  const float fadeTime = _tasksData ? _tasksData->fadeAnimationTime : 0.0f;
  engine::TweenSystem& system = tweens();
  engine::Sequence sequence = system.NewSequence();
  sequence.SetTarget(this).SetLink(*this).AppendInterval(animationDelay);
  if (_text) {
    engine::RichTextLabel* label = _text.get();
    sequence.Append(system
                        .To([label] { return label->color.a; },
                            [label](float a) { label->color.a = a; }, 0.0f, fadeTime)
                        .SetLink(*label));
  }
  _sequence = sequence;
  CallLater("ResetType", fadeTime + animationDelay);
}

void TaskNotificationText::ResetType() {
  notificationType_ = Type::None;
  _value = 0.0f;
}

void TaskNotificationText::ShowLabel(const std::string& wording) {
  if (!_label) return;
  if (wording.empty()) {
    _label->text.clear();
    return;
  }
  // Counts read as whole numbers, measures with one decimal ("2.0 s in the air"), or two
  // where the second counts: a goal of 25.04 m never reads as the easier 25.0.
  const bool counted = notificationType_ == Type::CollectCheckpoints ||
                       notificationType_ == Type::JumpCount ||
                       notificationType_ == Type::FinishTime;
  std::string amount = counted ? fmt::format("{}", static_cast<int32_t>(std::floor(_required)))
                               : fmt::format("{:.2f}", _required);
  if (!counted && amount.back() == '0') amount.pop_back();
  try {
    _label->text = fmt::format(fmt::runtime(wording), amount);
  } catch (const fmt::format_error&) {
    _label->text = wording;  // a wording with a broken placeholder shows as written
  }
}

void TaskNotificationText::ShowMark() {
  if (!_mark) return;
  if (notificationType_ == Type::None || _required <= 0.0f) {
    _mark->text.clear();
  } else if (_isCompleted || crossed_) {
    _mark->text = fmt::format("<sprite={}>", kDoneIcon);
    _mark->color = _doneColor;
  } else if (missed_) {
    _mark->text = fmt::format("<sprite={}>", kMissedIcon);
    _mark->color = _missedColor;
  } else {
    _mark->text.clear();
  }
}

void TaskNotificationText::MarkMissed() {
  if (notificationType_ == Type::None || _required <= 0.0f || isCompleted() || crossed_) return;
  missed_ = true;
  ShowMark();
}

void TaskNotificationText::ShowText() {
  const float required = _required;
  switch (notificationType_) {
    case Type::None:
      break;
    case Type::CollectCheckpoints:
      ShowTextCountable(_iconID, static_cast<int32_t>(std::floor(_value)),
                        static_cast<int32_t>(std::floor(required)), "");
      break;
    case Type::AirTime:
      ShowTextFloat(_iconID, _value, required, "s");
      break;
    case Type::JumpCount:
      if (required == 0.0f) {
        // A jump count is only worth a task line; as a statistic it clears itself.
        if (_text) _text->text.clear();
        notificationType_ = Type::None;
        _value = 0.0f;
      } else {
        ShowTextCountable(_iconID, static_cast<int32_t>(std::floor(_value)),
                          static_cast<int32_t>(std::floor(required)), "");
      }
      break;
    case Type::JumpDistance:
      ShowTextFloat(_iconID, _value, required, "m");
      break;
    case Type::Glide:
      ShowTextFloat(_iconID, _value, required, "m");
      break;
    case Type::FinishTime:
      // The time left, until it is used up.
      if (required > 0.0f && !_showRequiredOnly && required - _value < 0.0f) {
        buffer_.clear();
        fmt::format_to(std::back_inserter(buffer_), "<sprite={}>{}", _iconID, kTimeUp);
        CommitText();
      } else if (required > 0.0f) {
        ShowTextFloat(_iconID, required - _value, _showRequiredOnly ? required : 0.0f, "");
      }
      break;
    case Type::FinishLevel:
      buffer_.clear();
      fmt::format_to(std::back_inserter(buffer_), "<sprite={}>", _iconID);
      CommitText();
      break;
  }
  UpdateTextSize();
}

void TaskNotificationText::ShowTextCountable(int32_t imageID, int32_t value, int32_t required,
                                             std::string_view suffix) {
  if (_isCompleted && !_showRequiredOnly) value = required;
  buffer_.clear();
  auto out = std::back_inserter(buffer_);
  fmt::format_to(out, "<sprite={}>", imageID);
  if (required > 0) {
    fmt::format_to(out, "{}/{}", value, required);
  } else {
    fmt::format_to(out, "x{}", value);
  }
  if (!suffix.empty()) buffer_ += ' ';
  buffer_ += suffix;
  CommitText();
}

void TaskNotificationText::ShowTextFloat(int32_t imageID, float value, float required,
                                         std::string_view suffix) {
  if (_isCompleted && !_showRequiredOnly && notificationType_ != Type::FinishTime) value = required;
  buffer_.clear();
  auto out = std::back_inserter(buffer_);
  fmt::format_to(out, "<sprite={}>", imageID);
  if (_showRequiredOnly) {
    fmt::format_to(out, "{:.2f}", required);
  } else if (required > 0.0f) {
    fmt::format_to(out, "{:.2f}/{:.2f}", value, required);
  } else {
    fmt::format_to(out, "{:.2f}", value);
  }
  if (!suffix.empty()) buffer_ += ' ';
  buffer_ += suffix;
  CommitText();
}

void TaskNotificationText::CommitText() {
  if (_text) _text->text.assign(buffer_);
}

void TaskNotificationText::ReserveText() {
  // Room for the longest line ("<sprite=12>123.45/123.45 m"), so that the counter going up
  // while the level plays does not allocate.
  constexpr size_t kRoom = 48;
  buffer_.reserve(kRoom);
  if (_text) _text->text.reserve(kRoom);
}

void TaskNotificationText::StartCrossLine() {
  crossed_ = true;
  ShowMark();
  if (!_crossingLine) return;
  engine::UiImage* image = _crossingLine.get();
  const float duration = _tasksData ? _tasksData->completeAnimationTime : 0.0f;
  tweens()
      .To([image] { return image->fillAmount; }, [image](float f) { image->fillAmount = f; }, 1.0f,
          duration)
      .SetTarget(image)
      .SetLink(*image);
}

void TaskNotificationText::CrossLineInstantly() {
  crossed_ = true;
  ShowMark();
  if (_crossingLine) _crossingLine->fillAmount = 1.0f;
}

void TaskNotificationText::Hide(float x) {
  StopAllRoutines();
  StartRoutine(Slide(x));
}

void TaskNotificationText::Show(float x) {
  StopAllRoutines();
  StartRoutine(Slide(x));
}

engine::Routine TaskNotificationText::Slide(float x) {
  if (!_transform) co_return;
  glm::vec2 position = _transform->anchoredPosition;
  while (position.x != x) {
    // Real time, so the lines slide while the game is paused.
    co_await engine::WaitRealSeconds(engine().time().physicsStep());
    if (!_transform) co_return;
    if (std::abs(position.x - x) < kSlideSnap) {
      position.x = x;
    } else {
      position.x += (x - position.x) * kSlideFraction;
    }
    _transform->anchoredPosition = position;
    // Laid out again for the next picture. A run that never draws lays out when it is asked
    // to (a touch's hit test does), not at every move of every line.
    if (!engine().drawsFrames()) continue;
    if (auto* ui = engine().GetSystem<engine::UiSystem>()) ui->RefreshLayout();
  }
}

void TaskNotificationText::UpdateTextSize() {
  if (!_text || !_transform) return;
  if (roomWidth_ < 0.0f) roomWidth_ = _transform->size().x;
  float width = _text->preferredWidth();
  // A line that shrinks to fit stays in the room its content gives it (clear of a button).
  if (_text->shrinkToFit) width = std::min(width, roomWidth_);
  _transform->SetSize({width, _transform->size().y});
  FitLabel();
}

void TaskNotificationText::FitLabel() {
  // The words beside the value stop short of the mark, however far the value reaches.
  constexpr float kGap = 8.0f;
  if (!_label || !_mark || !_label->shrinkToFit) return;
  auto* words = _label->object().GetComponent<engine::RectTransform>();
  auto* mark = _mark->object().GetComponent<engine::RectTransform>();
  if (!words || !mark) return;
  const float wordsLeft = words->localX() - words->pivot.x * words->size().x;
  const float markLeft = mark->localX() - mark->pivot.x * mark->size().x;
  words->SetSize({std::max(markLeft - kGap - wordsLeft, 0.0f), words->size().y});
  words->SetLocalX(wordsLeft + words->pivot.x * words->size().x);
}

void TaskNotificationText::SetTextAlpha(float alpha) {
  if (_text) _text->color.a = alpha;
}

void TaskNotificationText::FadeText(float alpha, float duration) {
  if (!_text) return;
  engine::RichTextLabel* label = _text.get();
  tweens()
      .To([label] { return label->color.a; }, [label](float a) { label->color.a = a; }, alpha,
          duration)
      .SetTarget(label)
      .SetLink(*label);
}

}  // namespace Kestrel::Core::UI
