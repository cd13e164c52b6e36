#include "engine/platform/web/BrowserPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/platform/RenderContext.h"
#include "engine/platform/web/BrowserFrames.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

// Pointer and key events the page sent since the last frame (pointers in drawable pixels
// from the bottom left).
std::vector<InputEvent>& PendingPointers() {
  static std::vector<InputEvent> pending = [] {
    std::vector<InputEvent> events;
    events.reserve(64);
    return events;
  }();
  return pending;
}

}  // namespace

class BrowserPlatform::Canvas final : public RenderContext {
 public:
  explicit Canvas(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : context_(context) {}
  ~Canvas() override {
    MakeCurrent();
    ReleaseUser();
    emscripten_webgl_destroy_context(context_);
  }

  GraphicsApi api() const override { return GraphicsApi::OpenGLES30; }
  void MakeCurrent() override { emscripten_webgl_make_context_current(context_); }
  // The page resizes the canvas on resize, rotation and pixel ratio changes.
  glm::ivec2 drawableSize() const override {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
  }
  bool presents() const override { return true; }
  // The browser shows the canvas when the frame's callback returns.
  void Present() override {}

 private:
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
};

std::unique_ptr<BrowserPlatform> BrowserPlatform::Open(std::string* error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // The renderer draws the scene straight into the canvas. The page makes the context
  // with these attributes before the program starts (fallline-page.js), and this call
  // takes that one.
  attributes.alpha = false;
  attributes.depth = true;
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
  return std::unique_ptr<BrowserPlatform>(
      new BrowserPlatform(std::make_unique<Canvas>(context)));
}

BrowserPlatform::BrowserPlatform(std::unique_ptr<Canvas> canvas) : canvas_(std::move(canvas)) {
  // The page picks the canvas's pixels and the browser stretches them over the screen for
  // free, so the scene is drawn straight into the canvas: a scale of its own would add a
  // stretch pass, and the frame times the dynamic scale goes by are the page's animation
  // frames, not the drawing.
  display_.renderScale = 1.0f;
}

BrowserPlatform::~BrowserPlatform() = default;

RenderContext* BrowserPlatform::renderContext() {
  return canvas_.get();
}

glm::ivec2 BrowserPlatform::drawableSize() const {
  return canvas_->drawableSize();
}

void BrowserPlatform::RunFrames(FrameCallback frame) {
  RunBrowserFrames([this, frame = std::move(frame)](float realStep) {
    frame_.Clear();
    frame_.realStep = realStep;
    frame_.drawableSize = canvas_->drawableSize();
    std::vector<InputEvent>& pending = PendingPointers();
    frame_.events.insert(frame_.events.end(), pending.begin(), pending.end());
    pending.clear();
    gamepads_.Poll(frame_.events);
    return frame(frame_) && !frame_.quit;
  });
}

}  // namespace engine

// A pointer from the page: action 0 down, 1 up, 2 drag; id 0 the mouse, touches from 1;
// position in canvas pixels from the bottom left.
extern "C" EMSCRIPTEN_KEEPALIVE void fallline_web_pointer(int action, int id, float x, float y) {
  using engine::InputType;
  const InputType kinds[] = {InputType::PointerDown, InputType::PointerUp, InputType::Drag};
  if (action < 0 || action > 2) return;
  engine::PendingPointers().push_back(engine::InputEvent::Pointer(kinds[action], id, {x, y}));
}

// A key from the page: down 1 or 0 (up); `name` as KeyName names keys ("Left", "Space",
// "A"). Keys the program has no name for are dropped.
extern "C" EMSCRIPTEN_KEEPALIVE void fallline_web_key(int down, const char* name) {
  const engine::Key key = engine::KeyFromName(name ? name : "");
  if (key == engine::Key::Unknown) return;
  engine::PendingPointers().push_back(engine::InputEvent::KeyEvent(
      down ? engine::InputType::KeyDown : engine::InputType::KeyUp, key));
}
