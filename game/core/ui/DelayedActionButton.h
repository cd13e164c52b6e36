#pragma once

#include "engine/core/Component.h"
#include "engine/core/ContentHook.h"

namespace Kestrel::Core::UI {

// A button action that fires a short real-time wait after the click, so the click's own
// feedback plays first. Each click waits and fires on its own.
class DelayedActionButton : public engine::Component {
  FALLLINE_COMPONENT(DelayedActionButton)

 public:
  engine::ContentHook _buttonEvent;  // may be empty
  float _buttonEventDelay = 0.0f;    // real seconds from the click to the event

  // Bound to a button's click in the content.
  void Execute();

  static void Describe(engine::TypeBuilder<DelayedActionButton>& t) {
    t.Field("_buttonEvent", &DelayedActionButton::_buttonEvent)
        .Field("_buttonEventDelay", &DelayedActionButton::_buttonEventDelay)
        .Range(0, 3600)
        .Operation("Execute", &DelayedActionButton::Execute);
  }

 private:
  engine::Routine FireAfterDelay();
};

}  // namespace Kestrel::Core::UI
