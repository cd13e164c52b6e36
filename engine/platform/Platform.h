#pragma once

#include <glm/vec2.hpp>

#include <functional>
#include <optional>

#include "engine/platform/FrameInput.h"

namespace engine {

class RenderContext;

// How frames are shown.
struct DisplaySettings {
  bool vsync = true;         // wait for the display between frames (windows only)
  // The scene's share of the drawable's size per axis, in (0, 1]; 0 picks it frame by frame
  // to keep frames within their budget.
  float renderScale = 0.0f;
  bool fullscreen = false;  // the whole display, picture letterboxed (windows only)
};

// Where a desktop window sits and how large it is, in the display's points: what the
// next run opens it at.
struct WindowPlacement {
  glm::ivec2 position{0, 0};
  glm::ivec2 size{0, 0};

  bool operator==(const WindowPlacement&) const = default;
};

// What the program stands on: it runs the frames, owns the window and its GL context,
// decides whether sound may reach a device, and keeps the display settings. Nothing above
// it includes SDL, a GL loader's context code or an audio device's code.
//
// Drivers: headless/ (fixed steps, an optional offscreen context), sdl/ (a desktop window),
// and a browser driver whose frames are driven by the page.
class Platform {
 public:
  // Runs one frame. The frame comes filled in by the driver (real step, events, drawable
  // size, quit and focus); the callback may add to it (scripted or recorded input) before
  // the engine ticks it. Returns false when no further frame is wanted.
  using FrameCallback = std::function<bool(FrameInput& frame)>;

  virtual ~Platform() = default;

  // Calls `frame` once per frame until it returns false or the player quits (the frame
  // that carries `quit` is still given to it). The desktop and headless drivers loop here
  // and return when the run is over. A browser driver registers `frame` with the page's
  // per-frame callback and returns at once, so whatever `frame` uses must outlive the
  // platform, not just this call.
  virtual void RunFrames(FrameCallback frame) = 0;

  // The GL context the renderer draws with; null when this run has none. Owned by the
  // platform and valid for its life.
  virtual RenderContext* renderContext() = 0;
  // Whether finished frames are shown to the player (a window) rather than only kept for
  // read-back (offscreen) or not drawn at all.
  virtual bool presents() const = 0;
  // The drawable in pixels now; the engine's screen size before the first frame.
  virtual glm::ivec2 drawableSize() const = 0;
  // Whether the audio system may open a sound device; headless runs are silent.
  virtual bool soundDevice() const = 0;

  // The window's place while it is not fullscreen; none without a window of its own.
  virtual std::optional<WindowPlacement> windowPlacement() const { return std::nullopt; }

  const DisplaySettings& display() const { return display_; }
  // Applies the settings the driver can honour (a headless run has no vsync to change).
  virtual void SetDisplay(const DisplaySettings& settings) { display_ = settings; }

 protected:
  DisplaySettings display_;
};

}  // namespace engine
