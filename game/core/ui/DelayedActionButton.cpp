/*
 * Execute starts a separate coroutine per call, which raises the hook after the wait unless it is
 * empty.
 */
#include "game/core/ui/DelayedActionButton.h"

namespace Kestrel::Core::UI {

void DelayedActionButton::Execute() { StartRoutine(FireAfterDelay()); }

engine::Routine DelayedActionButton::FireAfterDelay() {
  co_await engine::WaitRealSeconds(_buttonEventDelay);
  if (!_buttonEvent.empty()) _buttonEvent.Raise();
}

}  // namespace Kestrel::Core::UI
