// engine::Window in the browser: the page's canvas (#canvas) with a WebGL2 context. The page
// (fallline-page.js) sizes the canvas in device pixels and hands over the pointers.

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Window.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

// Pointer events the page sent since the last Poll, in drawable pixels from the bottom left.
std::vector<PointerEvent>& PendingPointers() {
  static std::vector<PointerEvent> pending = [] {
    std::vector<PointerEvent> events;
    events.reserve(64);
    return events;
  }();
  return pending;
}

}  // namespace

struct Window::Impl {
  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  glm::ivec2 drawableSize{0, 0};
  bool quit = false;

  ~Impl() {
    if (context > 0) emscripten_webgl_destroy_context(context);
  }

  // The page resizes the canvas on resize, rotation and pixel ratio changes.
  void UpdateSize() {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    const glm::ivec2 size{std::max(w, 1), std::max(h, 1)};
    if (size == drawableSize) return;
    drawableSize = size;
    engine.SetScreenSize(size);
  }
};

std::unique_ptr<Window> Window::Open(Engine& engine, const WindowOptions& /*options*/,
                                     std::string* error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // Frames are drawn into the renderer's own buffers, which have the depth and the samples.
  attributes.alpha = false;
  attributes.depth = false;
  attributes.stencil = false;
  attributes.antialias = false;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0) {
    if (error) *error = "this browser offers no WebGL2";
    return nullptr;
  }
  emscripten_webgl_make_context_current(context);
  auto impl = std::make_unique<Impl>(engine);
  impl->context = context;
  impl->UpdateSize();
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  MakeCurrent();
  ReleaseUser();
}

void Window::Poll(double /*unscaledTime*/, std::vector<PointerEvent>& out) {
  impl_->UpdateSize();
  std::vector<PointerEvent>& pending = PendingPointers();
  out.insert(out.end(), pending.begin(), pending.end());
  pending.clear();
}

bool Window::quitRequested() const {
  return impl_->quit;
}
// The page writes the store out itself when it is hidden, so the frame loop needs no
// focus signal from the browser.
bool Window::TakeFocusLost() {
  return false;
}

void Window::RequestQuit() {
  impl_->quit = true;
}
glm::ivec2 Window::windowSize() const {
  double w = 0.0, h = 0.0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  return {std::max(static_cast<int>(w), 1), std::max(static_cast<int>(h), 1)};
}

GraphicsApi Window::api() const {
  return GraphicsApi::OpenGLES30;
}
void Window::MakeCurrent() {
  emscripten_webgl_make_context_current(impl_->context);
}
glm::ivec2 Window::drawableSize() const {
  return impl_->drawableSize;
}
bool Window::presents() const {
  return true;
}
void Window::Present() {
  // The browser shows the canvas when the frame's callback returns.
}

}  // namespace engine

// A pointer from the page: action 0 down, 1 up, 2 drag; id 0 the mouse, touches from 1;
// position in canvas pixels from the bottom left.
extern "C" EMSCRIPTEN_KEEPALIVE void fallline_web_pointer(int action, int id, float x, float y) {
  using engine::PointerAction;
  const PointerAction kinds[] = {PointerAction::Down, PointerAction::Up, PointerAction::Drag};
  if (action < 0 || action > 2) return;
  engine::PendingPointers().push_back({kinds[action], id, {x, y}, {}});
}
