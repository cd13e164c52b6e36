#include "game/core/ui/ShadeSlide.h"

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace Kestrel::Core::UI {

void SlideShade(engine::TweenSystem& tweens, engine::RectTransform& shade, float fromX, float toX,
                float duration) {
  // A slide still running ends where it was going, without its callbacks.
  tweens.CompleteAll(&shade);
  shade.anchoredPosition = {fromX, 0.0f};
  engine::Ref<engine::RectTransform> target = &shade;
  tweens
      .To([target] { return target ? target->anchoredPosition.x : 0.0f; },
          [target](float x) {
            if (target) target->anchoredPosition.x = x;
          },
          toX, duration)
      .SetTarget(&shade)
      .SetLink(shade.object())
      .RealTime();
}

}  // namespace Kestrel::Core::UI
