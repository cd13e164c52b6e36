#pragma once

#include <glm/vec2.hpp>

#include <memory>
#include <optional>
#include <string>

#include "engine/platform/FrameInput.h"
#include "engine/platform/Platform.h"
#include "engine/platform/RenderContext.h"

namespace engine {

enum class GraphicsApiChoice { Auto, OpenGL33, OpenGLES30 };

struct WindowOptions {
  std::string title = "Fall Line";
  // Window points; the drawable may be larger on dense screens. Unset: the largest 9 : 16
  // window that fits the display's usable area.
  std::optional<glm::ivec2> size;
  // Where the player left the window last time; used when it is still on a display.
  std::optional<WindowPlacement> placement;
  bool fullscreen = false;
  // Game controllers, plugged in before or during the run (the desktop's; headless
  // pictures need none), from the second Poll on: after the first frame is up.
  bool gamepads = false;
  // SDL's offscreen video driver (EGL, no display): headless runs that want a picture.
  bool offscreen = false;
  // Auto tries OpenGL 3.3 core, then OpenGL ES 3.0.
  GraphicsApiChoice api = GraphicsApiChoice::Auto;
  bool vsync = true;
  // Bits of the window's depth buffer asked for (the driver may give more).
  int depthBits = 24;
};

// An SDL window and its GL context. A resizable portrait window whose drawable is in
// device pixels (high-density screens); a window wider than 9 : 16 shows the picture in
// its middle with bars at the sides (Letterbox.h).
//
// Poll turns what happened since the last call into a frame's input: the mouse (pointer
// id 0: down, drag while the left button is held, up) and touch fingers (ids from 1,
// several at once) as pointer events in picture pixels with the origin at the bottom
// left of the picture, keys, gamepads (buttons and axes of any game controller, plugged in
// before or during the run; `id` is the pad's), the picture's size as the drawable size,
// quit requests and focus changes. A pointer held while the window loses focus is released
// then, since its own release would never arrive; so are a pad's buttons when it is
// unplugged.
//
// Destroy it after the renderer has stopped drawing with it; the renderer is told first.
class SdlWindow final : public RenderContext {
 public:
  // Opens the window and makes its context current. Returns null, with the reason in
  // `error`, when SDL or GL cannot provide one.
  static std::unique_ptr<SdlWindow> Open(const WindowOptions& options = {},
                                         std::string* error = nullptr);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Appends the events since the last call to `frame` and sets its drawable size, quit
  // and focus change. Event times are seconds since the window opened.
  void Poll(FrameInput& frame);

  bool quitRequested() const;
  void RequestQuit();
  glm::ivec2 windowSize() const;
  void SetVsync(bool vsync);
  void SetFullscreen(bool fullscreen);
  bool fullscreen() const;
  // Position and size in points (what WindowOptions::placement takes back).
  WindowPlacement placement() const;

  // RenderContext
  GraphicsApi api() const override;
  void MakeCurrent() override;
  glm::ivec2 drawableSize() const override;
  PictureRect picture() const override;
  bool presents() const override;
  bool keepsDepth() const override;
  void Present() override;

  struct Impl;

 private:
  explicit SdlWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
