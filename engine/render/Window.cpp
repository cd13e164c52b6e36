/*
 * Opens an SDL window with an OpenGL context and turns SDL's mouse, touch and window events into
 * PointerEvents in drawable pixels with the origin at the bottom left. Open tries one graphics API
 * after another and keeps the first whose context is good enough. After that, Poll drains the
 * event queue through Impl::Handle, which updates the sizes, held pointers and the quit and focus
 * flags that the small accessors read. Impl owns the SDL handles, and its destructor releases
 * them.
 */
#include "engine/render/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <utility>

#include "engine/core/Engine.h"

namespace engine {

struct Window::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  struct Finger {
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    int id = 0;
    glm::vec2 last{0.0f};
  };

  Engine& engine;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Set only once SDL_InitSubSystem has succeeded, so the destructor quits the subsystem only if
  // this object started it.
  bool videoStarted = false;
  GraphicsApi api = GraphicsApi::OpenGL33;
  bool offscreen = false;
  bool quit = false;
  bool focusLost = false;  // since the last TakeFocusLost
  glm::ivec2 windowSize{1, 1};
  glm::ivec2 drawableSize{1, 1};
  bool mouseDown = false;
  glm::vec2 mouseLast{0.0f};
  // Fingers now touching; an entry lives from finger down to finger up, or until focus is lost.
  std::vector<Finger> fingers;

  // The context goes before its window, and both before the video subsystem. Each step is guarded
  // because Open can give up with only part of this filled in.
  ~Impl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The sizes are kept at 1 or more, since FromWindow divides by windowSize. The engine is told
  // the drawable size, the same space pointer positions use.
  void UpdateSizes() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    windowSize = {std::max(w, 1), std::max(h, 1)};
    SDL_GL_GetDrawableSize(window, &w, &h);
    drawableSize = {std::max(w, 1), std::max(h, 1)};
    engine.SetScreenSize(drawableSize);
  }

  // Window points (origin top-left) to drawable pixels (origin bottom-left).
  glm::vec2 FromWindow(int x, int y) const {
    // With an 800x600 window and a 1600x1200 drawable the scale is 2, so the point (100, 50)
    // becomes (200, 1100).
    const glm::vec2 scale = glm::vec2(drawableSize) / glm::vec2(windowSize);
    return {static_cast<float>(x) * scale.x, static_cast<float>(windowSize.y - y) * scale.y};
  }
  // Touch positions are fractions of the window, from the top-left.
  glm::vec2 FromTouch(float x, float y) const {
    return {x * static_cast<float>(drawableSize.x),
            (1.0f - y) * static_cast<float>(drawableSize.y)};
  }

  bool Mine(Uint32 windowId) const { return windowId == SDL_GetWindowID(window); }

  // Gives the lowest id not in use, starting at 1 because the mouse is pointer 0. With 1 and 3
  // held, the next finger gets 2.
  int FreeFingerId() const {
    for (int id = 1;; ++id) {
      const bool used =
          std::any_of(fingers.begin(), fingers.end(), [id](const Finger& f) { return f.id == id; });
      if (!used) return id;
    }
  }

  // The result points into the fingers vector, so it is valid only until a finger is added or
  // removed. Null means the finger is not being tracked.
  Finger* FindFinger(SDL_TouchID touch, SDL_FingerID finger) {
    for (Finger& f : fingers) {
      if (f.touch == touch && f.finger == finger) return &f;
    }
    return nullptr;
  }

  // A pointer held while the window loses focus would never see its release.
  void ReleaseAll(std::vector<PointerEvent>& out) {
    // Each Up is sent at the last known position, as no release event supplies one. With the state
    // cleared, later motion or release events for these pointers are ignored.
    if (mouseDown) out.push_back({PointerAction::Up, 0, mouseLast, {}});
    mouseDown = false;
    for (const Finger& f : fingers) out.push_back({PointerAction::Up, f.id, f.last, {}});
    fingers.clear();
  }

  void Handle(const SDL_Event& e, std::vector<PointerEvent>& out) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (!Mine(e.window.windowID)) break;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED) {
          UpdateSizes();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          ReleaseAll(out);
          focusLost = true;
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          quit = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A press while the button is already held is dropped, so Down and Up stay paired for
        // pointer 0.
        if (!Mine(e.button.windowID) || e.button.which == SDL_TOUCH_MOUSEID ||
            e.button.button != SDL_BUTTON_LEFT || mouseDown)
          break;
        mouseDown = true;
        mouseLast = FromWindow(e.button.x, e.button.y);
        out.push_back({PointerAction::Down, 0, mouseLast, {}});
        break;
      case SDL_MOUSEMOTION:
        if (!mouseDown || !Mine(e.motion.windowID) || e.motion.which == SDL_TOUCH_MOUSEID) break;
        mouseLast = FromWindow(e.motion.x, e.motion.y);
        out.push_back({PointerAction::Drag, 0, mouseLast, {}});
        break;
      case SDL_MOUSEBUTTONUP:
        // Only a press that was reported can be released. The window is not checked here, so a
        // release tied to another window still ends the press.
        if (!mouseDown || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
          break;
        mouseDown = false;
        mouseLast = FromWindow(e.button.x, e.button.y);
        out.push_back({PointerAction::Up, 0, mouseLast, {}});
        break;
      case SDL_FINGERDOWN: {
        // A window id of 0 names no window, so such a touch is accepted.
        if (e.tfinger.windowID != 0 && !Mine(e.tfinger.windowID)) break;
        // A second down for a tracked finger would give it two ids, so it is ignored.
        if (FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) break;
        const Finger f{e.tfinger.touchId, e.tfinger.fingerId, FreeFingerId(),
                       FromTouch(e.tfinger.x, e.tfinger.y)};
        fingers.push_back(f);
        out.push_back({PointerAction::Down, f.id, f.last, {}});
        break;
      }
      case SDL_FINGERMOTION:
        if (Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) {
          f->last = FromTouch(e.tfinger.x, e.tfinger.y);
          out.push_back({PointerAction::Drag, f->id, f->last, {}});
        }
        break;
      case SDL_FINGERUP:
        if (Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) {
          out.push_back({PointerAction::Up, f->id, FromTouch(e.tfinger.x, e.tfinger.y), {}});
          // The pointer's offset from the start of the vector is the index to erase. This comes
          // after the Up event is built, because erasing invalidates f.
          fingers.erase(fingers.begin() + (f - fingers.data()));
        }
        break;
      default:
        break;
    }
  }
};

namespace {

// Needs a current context, since epoxy queries that one. The version is ten times the major number
// plus the minor, so 3.3 reads as 33.
bool ContextIsEnough(GraphicsApi api) {
  const int version = epoxy_gl_version();
  if (api == GraphicsApi::OpenGLES30) return !epoxy_is_desktop_gl() && version >= 30;
  return epoxy_is_desktop_gl() && version >= 33;
}

}  // namespace

std::unique_ptr<Window> Window::Open(Engine& engine, const WindowOptions& options,
                                     std::string* error) {
  auto fail = [error](std::string why) -> std::unique_ptr<Window> {
    if (error) *error = std::move(why);
    return nullptr;
  };

  // An SDL_VIDEODRIVER set in the environment still wins over this.
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Touches arrive as finger events only; the mouse stays pointer 0.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

  auto impl = std::make_unique<Impl>(engine);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("SDL video cannot start: ") + SDL_GetError());
  impl->videoStarted = true;
  impl->offscreen = options.offscreen;

  // A choice that names one API leaves just that one; otherwise desktop GL is tried first, then
  // ES.
  std::vector<GraphicsApi> tries;
  if (options.api != GraphicsApiChoice::OpenGLES30) tries.push_back(GraphicsApi::OpenGL33);
  if (options.api != GraphicsApiChoice::OpenGL33) tries.push_back(GraphicsApi::OpenGLES30);

  std::string reasons;
  for (GraphicsApi api : tries) {
    const bool es = api == GraphicsApi::OpenGLES30;
    // SDL reads these attributes when the window and context are created, so they are set first
    // and each try makes a new window.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws the scene straight into the window when it needs no scaling.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         std::max(options.size.x, 1), std::max(options.size.y, 1), flags);
    if (!window) {
      reasons += std::string(es ? " OpenGL ES 3.0" : " OpenGL 3.3") + ": " + SDL_GetError() + ";";
      continue;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // The order matters: the version can be asked only after the context has been made current. On
    // success the handles pass to impl, which frees them from then on.
    if (context && SDL_GL_MakeCurrent(window, context) == 0 && ContextIsEnough(api)) {
      impl->window = window;
      impl->context = context;
      impl->api = api;
      break;
    }
    reasons += std::string(es ? " OpenGL ES 3.0" : " OpenGL 3.3") + ": " +
               (context ? "the context is too old" : SDL_GetError()) + ";";
    if (context) SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
  }
  // Returning here destroys impl, which also shuts the video subsystem down again.
  if (!impl->window) return fail("no GL context could be made:" + reasons);

  // The swap interval applies to the current context, so it is set after the loop has left one
  // current. Offscreen windows never wait for vsync.
  SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
  impl->UpdateSizes();
  impl->fingers.reserve(10);
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  // The renderer frees its GL objects while the context still exists.
  MakeCurrent();
  // impl_ is destroyed only after this body ends, so the window and context are still there during
  // this call.
  ReleaseUser();
}

// Empties the whole SDL queue and appends to out without clearing it, so events already there are
// kept.
void Window::Poll(double /*unscaledTime*/, std::vector<PointerEvent>& out) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) impl_->Handle(event, out);
}

bool Window::TakeFocusLost() {
  // Reads and clears the flag in one step, so several losses between two calls are reported once.
  return std::exchange(impl_->focusLost, false);
}

bool Window::quitRequested() const {
  // Stays true once set, whether by SDL_QUIT, the window's close event or RequestQuit.
  return impl_->quit;
}
void Window::RequestQuit() {
  impl_->quit = true;
}
glm::ivec2 Window::windowSize() const {
  return impl_->windowSize;
}

GraphicsApi Window::api() const {
  return impl_->api;
}
void Window::MakeCurrent() {
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
}
glm::ivec2 Window::drawableSize() const {
  return impl_->drawableSize;
}
bool Window::presents() const {
  return !impl_->offscreen;
}
void Window::Present() {
  SDL_GL_SwapWindow(impl_->window);
}

}  // namespace engine
