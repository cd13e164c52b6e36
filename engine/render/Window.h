#pragma once

#include <glm/vec2.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/render/RenderContext.h"

namespace engine {

class Engine;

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

// The game's window and its GL context, and the player's touches. A resizable portrait
// window whose drawable is in device pixels (high-density screens); the engine's screen
// size follows the drawable from the start and on every resize.
//
// As an input source it turns the mouse (pointer id 0: down, drag while the left button is
// held, up) and touch fingers (ids from 1, several at once) into pointer events in drawable
// pixels with the origin at the bottom left. Poll also notices quit requests and resizes.
//
// Register it with engine.AddInputSource(window) and attach it to the renderer with
// renderSystem.AttachContext(window); destroy it after the engine stops ticking.
class Window final : public InputSource, public RenderContext {
 public:
  // Opens the window and makes its context current. Returns null, with the reason in
  // `error`, when SDL or GL cannot provide one.
  static std::unique_ptr<Window> Open(Engine& engine, const WindowOptions& options = {},
                                      std::string* error = nullptr);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void Poll(double unscaledTime, std::vector<PointerEvent>& out) override;

  bool quitRequested() const;
  // Whether the window lost the focus since the last call (the player switched away).
  bool TakeFocusLost();
  void RequestQuit();
  glm::ivec2 windowSize() const;

  // RenderContext
  GraphicsApi api() const override;
  void MakeCurrent() override;
  glm::ivec2 drawableSize() const override;
  bool presents() const override;
  void Present() override;

  struct Impl;

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
