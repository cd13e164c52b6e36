#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"

namespace Kestrel::Core::UI {

// One entry of the level select list; the menu places it, numbers it, tints and fades its
// label and wires its button.
class LevelText : public engine::Component {
  FALLLINE_COMPONENT(LevelText)

 public:
  engine::Ref<engine::RectTransform> rectTransform;  // pivot and anchors at its top
  engine::Ref<engine::Button> button;
  engine::Ref<engine::RichTextLabel> text;  // its gradient must be enabled for the fades
  int32_t levelIndex = 0;                   // in the current pack, from 0
  // Optional: the lock, or the tasks done and the best time, beside the number.
  engine::Ref<engine::RichTextLabel> details;

  std::string CheckContent() const override {
    return rectTransform && button && text ? "" : "LevelText needs rectTransform, button and text";
  }

  static void Describe(engine::TypeBuilder<LevelText>& t) {
    t.Field("rectTransform", &LevelText::rectTransform)
        .Field("button", &LevelText::button)
        .Field("text", &LevelText::text)
        .Field("levelIndex", &LevelText::levelIndex)
        .Field("details", &LevelText::details);
  }
};

}  // namespace Kestrel::Core::UI
