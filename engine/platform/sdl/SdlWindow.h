#pragma once

#include <glm/vec2.hpp>

#include <memory>
#include <string>

#include "engine/platform/FrameInput.h"
#include "engine/platform/RenderContext.h"

namespace engine {

enum class GraphicsApiChoice { Auto, OpenGL33, OpenGLES30 };

struct WindowOptions {
  std::string title = "Fall Line";
  glm::ivec2 size{720, 1280};  // window points; the drawable may be larger on dense screens
  // SDL's offscreen video driver (EGL, no display): headless runs that want a picture.
  bool offscreen = false;
  // Auto tries OpenGL 3.3 core, then OpenGL ES 3.0.
  GraphicsApiChoice api = GraphicsApiChoice::Auto;
  bool vsync = true;
};

// An SDL window and its GL context. A resizable portrait window whose drawable is in
// device pixels (high-density screens).
//
// Poll turns what happened since the last call into a frame's input: the mouse (pointer
// id 0: down, drag while the left button is held, up) and touch fingers (ids from 1,
// several at once) as pointer events in drawable pixels with the origin at the bottom
// left, keys, the drawable size, quit requests and focus changes. A pointer held while the
// window loses focus is released then, since its own release would never arrive.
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

  // RenderContext
  GraphicsApi api() const override;
  void MakeCurrent() override;
  glm::ivec2 drawableSize() const override;
  bool presents() const override;
  void Present() override;

  struct Impl;

 private:
  explicit SdlWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
