#include "engine/render/DynamicResolution.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Frames to watch after a change before the next one, so the average has caught up.
constexpr int kSettleFrames = 8;
// A lower scale that is plainly slower than full scale is left after this many frames.
constexpr int kSlowerTryFrames = 4;
// A frame this long is a hitch (a load, a stall of the machine), not a sign of the scale.
constexpr float kHitchSeconds = 0.25f;
constexpr float kStepUp = 0.05f;
// Up only while the frames are this far under the budget, so the scale does not flicker.
constexpr float kHeadroom = 0.8f;
constexpr float kSmoothing = 0.15f;
constexpr float kLowestFixed = 0.25f;
// A lower scale must make frames at least this much faster than full scale to be kept.
constexpr float kWorthwhile = 0.9f;
constexpr int kFirstHold = 1200;  // frames: 20 s at 60 per second
constexpr int kSlowerHold = 16 * kFirstHold;  // about 5 minutes
// The first full-scale figure waits out the start (first uploads, shader compiles).
constexpr int kFirstSettleFrames = 60;
// A lower scale is checked against full scale again after this many frames.
constexpr int kRecheckFrames = 1800;
constexpr int kLongestHold = 1 << 20;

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
  skipNext_ = false;
  fullAverage_ = 0.0f;
  hold_ = 0;
  nextHold_ = kFirstHold;
  if (presumedSlower_) HoldAfterSlowerTry();
}

void DynamicResolution::PresumeLowerSlower() {
  if (presumedSlower_) return;
  presumedSlower_ = true;
  HoldAfterSlowerTry();
}

void DynamicResolution::HoldAfterSlowerTry() {
  nextHold_ = std::max(nextHold_, kSlowerHold);
  hold_ = std::max(hold_, nextHold_);
  nextHold_ = std::min(nextHold_ * 2, kLongestHold);
}

void DynamicResolution::SetScale(float scale) {
  if (scale == scale_) return;
  scale_ = scale;
  frames_ = 0;
  skipNext_ = true;
}

float DynamicResolution::Update(float frameSeconds) {
  if (settings_.fixed > 0.0f) return scale_;
  if (hold_ > 0) --hold_;
  if (!(frameSeconds > 0.0f) || frameSeconds > kHitchSeconds) return scale_;
  if (skipNext_) {
    // The first frame at a new scale pays for its buffers (and the first time for the
    // stretch's shaders): not a sign of what the scale costs.
    skipNext_ = false;
    return scale_;
  }
  average_ = frames_ == 0 ? frameSeconds : average_ + kSmoothing * (frameSeconds - average_);
  const bool firstAtFull = scale_ >= 1.0f && fullAverage_ == 0.0f;
  ++frames_;
  const bool plainlySlower =
      scale_ < 1.0f && fullAverage_ > 0.0f && average_ > fullAverage_;
  if (frames_ < (plainlySlower ? kSlowerTryFrames
                               : (firstAtFull ? kFirstSettleFrames : kSettleFrames)))
    return scale_;

  if (scale_ >= 1.0f) fullAverage_ = average_;
  if (scale_ < 1.0f && frames_ >= kRecheckFrames) {
    SetScale(1.0f);  // what full scale costs now
    return scale_;
  }
  if (scale_ < 1.0f && fullAverage_ > 0.0f && average_ > kWorthwhile * fullAverage_) {
    // No faster than full scale: back up, and wait before trying again. Slower still means
    // the stretch costs more than all the pixels it saves (a software rasteriser's
    // filtered copy of the window): that will not change soon.
    SetScale(1.0f);
    if (average_ > fullAverage_) {
      foundLowerSlower_ = true;
      HoldAfterSlowerTry();
    } else {
      hold_ = nextHold_;
      nextHold_ = std::min(nextHold_ * 2, kLongestHold);
    }
    return scale_;
  }
  const float budget = std::max(settings_.frameBudget, 1e-4f);
  if (average_ > budget && hold_ == 0) {
    SetScale(std::max(settings_.minimum, scale_ * std::sqrt(budget / average_)));
  } else if (average_ < kHeadroom * budget) {
    SetScale(std::min(1.0f, scale_ + kStepUp));
  }
  return scale_;
}

}  // namespace engine
