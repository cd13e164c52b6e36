#include "engine/render/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Frames to watch after a change before the next one, so the average has caught up.
constexpr int kSettleFrames = 8;
// A frame this long is a hitch (a load, a stall of the machine), not a sign of the scale.
constexpr float kHitchSeconds = 0.25f;
constexpr float kStepUp = 0.05f;
// Up only while the frames are this far under the budget, so the scale does not flicker.
constexpr float kHeadroom = 0.8f;
constexpr float kSmoothing = 0.15f;
constexpr float kLowestFixed = 0.25f;

}  // namespace

DynamicResolution::DynamicResolution(const RenderScaleSettings& settings) {
  Configure(settings);
}

void DynamicResolution::Configure(const RenderScaleSettings& settings) {
  settings_ = settings;
  settings_.minimum = std::clamp(settings.minimum, kLowestFixed, 1.0f);
  scale_ = settings_.fixed > 0.0f ? std::clamp(settings_.fixed, kLowestFixed, 1.0f) : 1.0f;
  average_ = 0.0f;
  frames_ = 0;
}

float DynamicResolution::Update(float frameSeconds) {
  if (settings_.fixed > 0.0f) return scale_;
  if (!(frameSeconds > 0.0f) || frameSeconds > kHitchSeconds) return scale_;
  average_ = frames_ == 0 ? frameSeconds : average_ + kSmoothing * (frameSeconds - average_);
  if (++frames_ < kSettleFrames) return scale_;

  const float budget = std::max(settings_.frameBudget, 1e-4f);
  float next = scale_;
  if (average_ > budget) {
    next = std::max(settings_.minimum, scale_ * std::sqrt(budget / average_));
  } else if (average_ < kHeadroom * budget) {
    next = std::min(1.0f, scale_ + kStepUp);
  }
  if (next != scale_) {
    scale_ = next;
    frames_ = 0;
  }
  return scale_;
}

}  // namespace engine
