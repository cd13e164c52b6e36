#pragma once

namespace engine {

// How large the scene is drawn, as a share of the window's size per axis.
struct RenderScaleSettings {
  // Above 0: always this scale (clamped to 0.25 .. 1). 0: the scale follows the frame time.
  float fixed = 0.0f;
  // The dynamic scale never goes below this.
  float minimum = 0.7f;
  // Seconds a frame may take (from one frame's start to the next) before the scale drops.
  // A software rasteriser is fill-bound: its frame time goes with the pixels drawn.
  float frameBudget = 0.0045f;
};

// Picks the render scale frame by frame from the time frames take: down at once when the
// frames run over the budget, back up in small steps when they are well under it. Pixels
// cost area, so the time is taken to go with the square of the scale.
class DynamicResolution {
 public:
  explicit DynamicResolution(const RenderScaleSettings& settings = {});
  void Configure(const RenderScaleSettings& settings);

  // The time the last frame took; returns the scale for the next one.
  float Update(float frameSeconds);
  float scale() const { return scale_; }

 private:
  RenderScaleSettings settings_;
  float scale_ = 1.0f;
  float average_ = 0.0f;  // seconds, smoothed
  int frames_ = 0;        // since the scale last changed
};

}  // namespace engine
