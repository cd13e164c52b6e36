#include "engine/platform/sdl/SdlWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/platform/Gamepad.h"

namespace engine {

namespace {

// Keys by what they mean; the rest arrive as Key::Unknown and are dropped.
Key FromKeycode(SDL_Keycode code) {
  switch (code) {
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
      return Key::Return;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_F11:
      return Key::F11;
    default:
      break;
  }
  if (code >= SDLK_a && code <= SDLK_z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDLK_a));
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Digit0) + (code - SDLK_0));
  return Key::Unknown;
}

// The portrait reference size, for windows with no display to measure.
constexpr glm::ivec2 kReferenceSize{720, 1280};
constexpr int kGamepadButtons = static_cast<int>(GamepadButton::DpadRight) + 1;
constexpr int kGamepadAxes = static_cast<int>(GamepadAxis::RightTrigger) + 1;

float AxisValue(Sint16 value) {
  return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// Whether a remembered place still lies on a display: its middle on one and its size no
// larger than that display's usable area.
bool OnSomeDisplay(const WindowPlacement& placement) {
  const int displays = SDL_GetNumVideoDisplays();
  const glm::ivec2 middle = placement.position + placement.size / 2;
  for (int i = 0; i < displays; ++i) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0) continue;
    if (middle.x >= usable.x && middle.x < usable.x + usable.w && middle.y >= usable.y &&
        middle.y < usable.y + usable.h && placement.size.x <= usable.w &&
        placement.size.y <= usable.h)
      return true;
  }
  return false;
}

}  // namespace

struct SdlWindow::Impl {
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    uint32_t held = 0;  // a bit per GamepadButton
    std::array<float, kGamepadAxes> axes{};
  };

  struct Finger {
    SDL_TouchID touch = 0;
    SDL_FingerID finger = 0;
    int id = 0;
    glm::vec2 last{0.0f};
  };

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool videoStarted = false;
  GraphicsApi api = GraphicsApi::OpenGL33;
  bool offscreen = false;
  bool keepsDepth = false;
  bool quit = false;
  Uint32 openedAt = 0;  // SDL ticks (milliseconds) when the window opened
  glm::ivec2 windowSize{1, 1};
  glm::ivec2 drawableSize{1, 1};
  PictureRect picture{{0, 0}, {1, 1}};
  bool mouseDown = false;
  glm::vec2 mouseLast{0.0f};
  std::vector<Finger> fingers;
  bool padsWanted = false;
  bool padsStarted = false;
  int polls = 0;
  std::vector<Pad> pads;
  // The windowed place, kept while fullscreen so that it is what is remembered.
  WindowPlacement windowed;

  ~Impl() {
    for (Pad& pad : pads) SDL_GameControllerClose(pad.controller);
    if (padsStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool IsFullscreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

  void UpdateSizes() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    windowSize = {std::max(w, 1), std::max(h, 1)};
    SDL_GL_GetDrawableSize(window, &w, &h);
    drawableSize = {std::max(w, 1), std::max(h, 1)};
    picture = FitPicture(drawableSize);
    if (!IsFullscreen()) {
      int x = 0, y = 0;
      SDL_GetWindowPosition(window, &x, &y);
      windowed = {{x, y}, windowSize};
    }
  }

  // Window points (origin top-left) to picture pixels (origin bottom-left).
  glm::vec2 FromWindow(int x, int y) const {
    return WindowToPicture({static_cast<float>(x), static_cast<float>(y)}, windowSize, drawableSize,
                           picture);
  }
  // Touch positions are fractions of the window, from the top-left.
  glm::vec2 FromTouch(float x, float y) const {
    return WindowToPicture(
        {x * static_cast<float>(windowSize.x), y * static_cast<float>(windowSize.y)}, windowSize,
        drawableSize, picture);
  }

  Pad* FindPad(SDL_JoystickID id) {
    for (Pad& pad : pads)
      if (pad.id == id) return &pad;
    return nullptr;
  }

  void AddPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (FindPad(id)) {  // told twice (plugged in while starting up)
      SDL_GameControllerClose(controller);
      return;
    }
    pads.push_back({controller, id, 0, {}});
  }

  // An unplugged pad lets go of what it held.
  void RemovePad(SDL_JoystickID id, double time, std::vector<InputEvent>& out) {
    Pad* pad = FindPad(id);
    if (!pad) return;
    for (int button = 0; button < kGamepadButtons; ++button) {
      if (pad->held & (1u << button))
        out.push_back(
            InputEvent::Pad(InputType::ButtonUp, static_cast<int>(id), button, 0.0f, time));
    }
    for (int axis = 0; axis < kGamepadAxes; ++axis) {
      if (pad->axes[axis] != 0.0f)
        out.push_back(InputEvent::Pad(InputType::Axis, static_cast<int>(id), axis, 0.0f, time));
    }
    SDL_GameControllerClose(pad->controller);
    pads.erase(pads.begin() + (pad - pads.data()));
  }

  bool Mine(Uint32 windowId) const { return windowId == SDL_GetWindowID(window); }

  int FreeFingerId() const {
    for (int id = 1;; ++id) {
      const bool used =
          std::any_of(fingers.begin(), fingers.end(), [id](const Finger& f) { return f.id == id; });
      if (!used) return id;
    }
  }

  Finger* FindFinger(SDL_TouchID touch, SDL_FingerID finger) {
    for (Finger& f : fingers) {
      if (f.touch == touch && f.finger == finger) return &f;
    }
    return nullptr;
  }

  // Seconds since the window opened.
  double Seconds(Uint32 timestamp) const {
    return static_cast<double>(timestamp - openedAt) / 1000.0;
  }

  // A pointer held while the window loses focus would never see its release.
  void ReleaseAll(double time, std::vector<InputEvent>& out) {
    if (mouseDown) out.push_back(InputEvent::Pointer(InputType::PointerUp, 0, mouseLast, time));
    mouseDown = false;
    for (const Finger& f : fingers)
      out.push_back(InputEvent::Pointer(InputType::PointerUp, f.id, f.last, time));
    fingers.clear();
  }

  void Handle(const SDL_Event& e, FrameInput& frame) {
    std::vector<InputEvent>& out = frame.events;
    const double time = Seconds(e.common.timestamp);
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (!Mine(e.window.windowID)) break;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_MOVED) {
          UpdateSizes();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          ReleaseAll(time, out);
          frame.focus = FocusChange::Lost;
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          frame.focus = FocusChange::Gained;
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          quit = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (!Mine(e.button.windowID) || e.button.which == SDL_TOUCH_MOUSEID ||
            e.button.button != SDL_BUTTON_LEFT || mouseDown)
          break;
        mouseDown = true;
        mouseLast = FromWindow(e.button.x, e.button.y);
        out.push_back(InputEvent::Pointer(InputType::PointerDown, 0, mouseLast, time));
        break;
      case SDL_MOUSEMOTION:
        if (!mouseDown || !Mine(e.motion.windowID) || e.motion.which == SDL_TOUCH_MOUSEID) break;
        mouseLast = FromWindow(e.motion.x, e.motion.y);
        out.push_back(InputEvent::Pointer(InputType::Drag, 0, mouseLast, time));
        break;
      case SDL_MOUSEBUTTONUP:
        if (!mouseDown || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
          break;
        mouseDown = false;
        mouseLast = FromWindow(e.button.x, e.button.y);
        out.push_back(InputEvent::Pointer(InputType::PointerUp, 0, mouseLast, time));
        break;
      case SDL_FINGERDOWN: {
        if (e.tfinger.windowID != 0 && !Mine(e.tfinger.windowID)) break;
        if (FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) break;
        const Finger f{e.tfinger.touchId, e.tfinger.fingerId, FreeFingerId(),
                       FromTouch(e.tfinger.x, e.tfinger.y)};
        fingers.push_back(f);
        out.push_back(InputEvent::Pointer(InputType::PointerDown, f.id, f.last, time));
        break;
      }
      case SDL_FINGERMOTION:
        if (Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) {
          f->last = FromTouch(e.tfinger.x, e.tfinger.y);
          out.push_back(InputEvent::Pointer(InputType::Drag, f->id, f->last, time));
        }
        break;
      case SDL_FINGERUP:
        if (Finger* f = FindFinger(e.tfinger.touchId, e.tfinger.fingerId)) {
          out.push_back(InputEvent::Pointer(InputType::PointerUp, f->id,
                                            FromTouch(e.tfinger.x, e.tfinger.y), time));
          fingers.erase(fingers.begin() + (f - fingers.data()));
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        AddPad(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        RemovePad(e.cdevice.which, time, out);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        Pad* pad = FindPad(e.cbutton.which);
        const int button = e.cbutton.button;
        if (!pad || button >= kGamepadButtons) break;
        const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (down == ((pad->held & (1u << button)) != 0)) break;
        pad->held = down ? pad->held | (1u << button) : pad->held & ~(1u << button);
        out.push_back(InputEvent::Pad(down ? InputType::ButtonDown : InputType::ButtonUp,
                                      static_cast<int>(pad->id), button, 0.0f, time));
        break;
      }
      case SDL_CONTROLLERAXISMOTION: {
        Pad* pad = FindPad(e.caxis.which);
        const int axis = e.caxis.axis;
        if (!pad || axis >= kGamepadAxes) break;
        const float value = AxisValue(e.caxis.value);
        if (value == pad->axes[axis]) break;
        pad->axes[axis] = value;
        out.push_back(
            InputEvent::Pad(InputType::Axis, static_cast<int>(pad->id), axis, value, time));
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat || !Mine(e.key.windowID)) break;
        const Key key = FromKeycode(e.key.keysym.sym);
        if (key == Key::Unknown) break;
        out.push_back(InputEvent::KeyEvent(
            e.type == SDL_KEYDOWN ? InputType::KeyDown : InputType::KeyUp, key, time));
        break;
      }
      default:
        break;
    }
  }
};

namespace {

bool ContextIsEnough(GraphicsApi api) {
  const int version = epoxy_gl_version();
  if (api == GraphicsApi::OpenGLES30) return !epoxy_is_desktop_gl() && version >= 30;
  return epoxy_is_desktop_gl() && version >= 33;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string* error) {
  auto fail = [error](std::string why) -> std::unique_ptr<SdlWindow> {
    if (error) *error = std::move(why);
    return nullptr;
  };

  // An SDL_VIDEODRIVER set in the environment still wins over this.
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // Touches arrive as finger events only; the mouse stays pointer 0.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

#if defined(__linux__)
  // Nothing here takes typed text, so X's input method needs no compose table: without this
  // it parses the locale's whole table (thousands of lines) while SDL's video starts, about
  // 15 ms of a launch. A table the user names stays theirs.
  if (!options.offscreen) setenv("XCOMPOSEFILE", "/dev/null", 0);
#endif
  auto impl = std::make_unique<Impl>();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("SDL video cannot start: ") + SDL_GetError());
  impl->videoStarted = true;
  impl->offscreen = options.offscreen;
  // Pads are welcome, not needed: without the subsystem the keyboard still plays. It starts
  // once the first frame is up (Poll), as the window shows sooner without it.
  impl->padsWanted = options.gamepads;

  // Where the window goes: the remembered place while it is on a display, else the largest
  // portrait window that fits the first display's usable area, in its middle.
  glm::ivec2 size = options.size.value_or(kReferenceSize);
  glm::ivec2 position{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
  SDL_Rect usable{};
  bool fitted = false;  // sized to the display here, so its frame is taken off below
  if (!options.offscreen && !options.size) {
    if (options.placement && OnSomeDisplay(*options.placement)) {
      size = options.placement->size;
      position = options.placement->position;
    } else if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      size = LargestPortraitWindow({usable.w, usable.h});
      position = {usable.x + (usable.w - size.x) / 2, usable.y + (usable.h - size.y) / 2};
      fitted = true;
    }
  }

  std::vector<GraphicsApi> tries;
  if (options.api != GraphicsApiChoice::OpenGLES30) tries.push_back(GraphicsApi::OpenGL33);
  if (options.api != GraphicsApiChoice::OpenGL33) tries.push_back(GraphicsApi::OpenGLES30);

  std::string reasons;
  for (GraphicsApi api : tries) {
    const bool es = api == GraphicsApi::OpenGLES30;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws the scene straight into the window when it needs no scaling.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, options.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
    if (options.fullscreen && !options.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), position.x, position.y,
                                          std::max(size.x, 1), std::max(size.y, 1), flags);
    if (!window) {
      reasons += std::string(es ? " OpenGL ES 3.0" : " OpenGL 3.3") + ": " + SDL_GetError() + ";";
      continue;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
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
  if (!impl->window) return fail("no GL context could be made:" + reasons);
  // An offscreen context is never swapped. A desktop GL window on X11 (GLX) keeps its depth
  // buffer apart from the buffers it swaps; elsewhere (EGL says so) a swap may discard it.
  const char* driver = SDL_GetCurrentVideoDriver();
  impl->keepsDepth = options.offscreen ||
                     (impl->api == GraphicsApi::OpenGL33 && driver &&
                      std::string_view(driver) == "x11" &&
                      !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE));

  SDL_GL_SetSwapInterval(options.vsync && !options.offscreen ? 1 : 0);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (fitted && !options.fullscreen &&
      SDL_GetWindowBordersSize(impl->window, &top, &left, &bottom, &right) == 0 &&
      top + bottom + left + right > 0) {
    // The window manager's frame (a title bar) must fit in the usable area too.
    const glm::ivec2 inside{usable.w - left - right, usable.h - top - bottom};
    size = LargestPortraitWindow(inside);
    position = {usable.x + left + (inside.x - size.x) / 2,
                usable.y + top + (inside.y - size.y) / 2};
    SDL_SetWindowSize(impl->window, size.x, size.y);
    SDL_SetWindowPosition(impl->window, position.x, position.y);
  }
  impl->UpdateSizes();
  if (options.fullscreen) {
    // What leaving fullscreen returns to, and what is remembered meanwhile.
    impl->windowed = {position, size};
  }
  impl->fingers.reserve(10);
  impl->openedAt = SDL_GetTicks();
  return std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
}

SdlWindow::SdlWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlWindow::~SdlWindow() {
  // The renderer frees its GL objects while the context still exists.
  MakeCurrent();
  ReleaseUser();
}

void SdlWindow::Poll(FrameInput& frame) {
  // The pads plugged in already arrive as added devices in this poll.
  if (impl_->padsWanted && ++impl_->polls == 2) {
    impl_->padsWanted = false;
    impl_->padsStarted = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) impl_->Handle(event, frame);
  // The engine's screen is the picture; the bars are the window's own.
  frame.drawableSize = impl_->picture.size;
  frame.quit = frame.quit || impl_->quit;
}

void SdlWindow::SetVsync(bool vsync) {
  SDL_GL_SetSwapInterval(vsync && !impl_->offscreen ? 1 : 0);
}

bool SdlWindow::quitRequested() const {
  return impl_->quit;
}
void SdlWindow::RequestQuit() {
  impl_->quit = true;
}
glm::ivec2 SdlWindow::windowSize() const {
  return impl_->windowSize;
}

void SdlWindow::SetFullscreen(bool fullscreen) {
  if (impl_->offscreen || fullscreen == impl_->IsFullscreen()) return;
  SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  impl_->UpdateSizes();
}

bool SdlWindow::fullscreen() const {
  return impl_->IsFullscreen();
}

WindowPlacement SdlWindow::placement() const {
  if (!impl_->IsFullscreen()) impl_->UpdateSizes();
  return impl_->windowed;
}

GraphicsApi SdlWindow::api() const {
  return impl_->api;
}
void SdlWindow::MakeCurrent() {
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
}
glm::ivec2 SdlWindow::drawableSize() const {
  return impl_->drawableSize;
}
PictureRect SdlWindow::picture() const {
  return impl_->picture;
}
bool SdlWindow::presents() const {
  return !impl_->offscreen;
}
bool SdlWindow::keepsDepth() const {
  return impl_->keepsDepth;
}
void SdlWindow::Present() {
  SDL_GL_SwapWindow(impl_->window);
}

}  // namespace engine
