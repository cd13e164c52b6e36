/*
 * Runs frames back to back, giving each a fixed step instead of a measured one, so the reported
 * time does not depend on the machine's speed.
 */
#include "engine/platform/headless/HeadlessPlatform.h"

#include <algorithm>

namespace engine {

// An fps below 1 counts as 1, which keeps the division defined.
HeadlessPlatform::HeadlessPlatform(int fps, std::unique_ptr<RenderContext> offscreen)
    : step_(1.0f / static_cast<float>(std::max(fps, 1))), offscreen_(std::move(offscreen)) {}

HeadlessPlatform::~HeadlessPlatform() = default;

glm::ivec2 HeadlessPlatform::drawableSize() const {
  return offscreen_ ? offscreen_->drawableSize() : kReferenceScreen;
}

void HeadlessPlatform::RunFrames(FrameCallback frame) {
  do {
    frame_.Clear();
    frame_.realStep = step_;
    frame_.drawableSize = drawableSize();
  } while (frame(frame_) && !frame_.quit);  // a replayed frame may carry a quit
}

}  // namespace engine
