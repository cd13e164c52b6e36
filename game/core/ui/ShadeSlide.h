#pragma once

#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"

namespace Kestrel::Core::UI {

// Where a full-screen shade rests out of view, in canvas units beside the screen.
inline constexpr float kShadeOffset = 1800.0f;

// Slides a full-screen shade along x from `fromX` to `toX` over `duration` seconds of real
// time (the game may be paused), after finishing any slide still running on it.
void SlideShade(engine::TweenSystem& tweens, engine::RectTransform& shade, float fromX, float toX,
                float duration);

}  // namespace Kestrel::Core::UI
