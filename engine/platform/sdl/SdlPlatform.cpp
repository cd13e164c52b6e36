#include "engine/platform/sdl/SdlPlatform.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace engine {

namespace {
// A video driver named in the environment that draws on a screen of its own (a console
// framebuffer, say) needs no display variable; the offscreen and dummy drivers show nothing.
bool ChoosesAScreenDriver(const char* driver) {
  if (!driver || !*driver) return false;
  const std::string_view name(driver);
  return name != "offscreen" && name != "dummy";
}
}  // namespace

std::unique_ptr<SdlPlatform> SdlPlatform::Open(const WindowOptions& options, std::string* error) {
  if (!options.offscreen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !ChoosesAScreenDriver(std::getenv("SDL_VIDEODRIVER"))) {
    // Without a display the window system would fall back to an invisible window.
    if (error) *error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  std::string why;
  std::unique_ptr<SdlWindow> window = SdlWindow::Open(options, &why);
  if (!window) {
    if (error) *error = why.empty() ? std::string("no window could be opened") : why;
    return nullptr;
  }
  auto platform = std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(window)));
  platform->display_.vsync = options.vsync;
  platform->display_.fullscreen = platform->window_->fullscreen();
  return platform;
}

SdlPlatform::SdlPlatform(std::unique_ptr<SdlWindow> window) : window_(std::move(window)) {
  frame_.events.reserve(64);
}

SdlPlatform::~SdlPlatform() = default;

void SdlPlatform::SetDisplay(const DisplaySettings& settings) {
  if (settings.vsync != display_.vsync) window_->SetVsync(settings.vsync);
  if (settings.fullscreen != window_->fullscreen()) window_->SetFullscreen(settings.fullscreen);
  Platform::SetDisplay(settings);
}

void SdlPlatform::RunFrames(FrameCallback frame) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  float step = 1.0f / 60.0f;  // seconds; the first frame has no last one to measure
  for (;;) {
    frame_.Clear();
    frame_.realStep = step;
    window_->Poll(frame_);
    if (!frame(frame_) || frame_.quit) return;
    const Clock::time_point now = Clock::now();
    step = std::chrono::duration<float>(now - last).count();
    last = now;
  }
}

std::unique_ptr<RenderContext> OpenOffscreenContext(std::string* error) {
  // The environment's own choice of video driver still wins.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions options;
  options.offscreen = true;
  std::string why;
  std::unique_ptr<SdlWindow> window = SdlWindow::Open(options, &why);
  if (!window && error) *error = why.empty() ? std::string("no offscreen context") : why;
  return window;
}

}  // namespace engine
