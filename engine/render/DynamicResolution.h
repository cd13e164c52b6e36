#pragma once

namespace engine {

// How large the scene is drawn, as a share of the window's size per axis.
struct RenderScaleSettings {
  // Above 0: always this scale (clamped to 0.25 .. 1). 0: the scale follows the frame time.
  float fixed = 0.0f;
  // The dynamic scale never goes below this.
  float minimum = 0.7f;
  // Seconds a frame may take (from one frame's start to the next) before the scale drops.
  float frameBudget = 0.0045f;
};

// Picks the render scale frame by frame from the time frames take: down at once when the
// frames run over the budget, back up in small steps when they are well under it. Pixels
// cost area, so the time is taken to go with the square of the scale.
//
// Below full scale the scene is drawn offscreen and stretched over the window, which costs
// a pass of its own; where that costs more than the pixels saved (a software rasteriser
// pays for the stretch about what the whole scene costs), a lower scale is no faster. The
// scale then goes back to 1 and stays there, trying lower again only after a wait that
// doubles each time the try fails. A lower scale that is kept is checked against full
// scale again every half minute or so. A lower scale that made frames slower than full
// scale is not tried again for minutes; one plainly slower is left after a few frames. The
// first frame at a new scale is not counted: it pays for the scale's buffers.
class DynamicResolution {
 public:
  explicit DynamicResolution(const RenderScaleSettings& settings = {});
  void Configure(const RenderScaleSettings& settings);

  // The time the last frame took; returns the scale for the next one.
  float Update(float frameSeconds);
  float scale() const { return scale_; }

  // An earlier run on this driver and window size found a lower scale slower than full
  // scale: full scale is held from the start as after such a try in this run, so that a
  // start pays neither for the try's buffers nor for its slow frames. Kept by Configure.
  void PresumeLowerSlower();
  // Whether a lower scale tried in this run made frames slower than full scale.
  bool foundLowerSlower() const { return foundLowerSlower_; }

 private:
  void SetScale(float scale);
  void HoldAfterSlowerTry();

  RenderScaleSettings settings_;
  float scale_ = 1.0f;
  float average_ = 0.0f;      // seconds, smoothed, since the scale last changed
  int frames_ = 0;            // since the scale last changed
  bool skipNext_ = false;     // the next frame is the first at a new scale
  float fullAverage_ = 0.0f;  // the settled average at full scale; 0 before one is known
  int hold_ = 0;              // frames left to stay at full scale
  int nextHold_ = 0;          // the wait after the next failed try
  bool presumedSlower_ = false;
  bool foundLowerSlower_ = false;
};

}  // namespace engine
