#pragma once

#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/platform/sdl/SdlWindow.h"

namespace engine {

// The desktop: a window with its GL context and sound. Each frame's real step is the time
// the last frame took (1/60 s for the first), measured on a steady clock.
class SdlPlatform final : public Platform {
 public:
  // Null, with the reason in `error`, when there is no display or no window opens.
  static std::unique_ptr<SdlPlatform> Open(const WindowOptions& options = {},
                                           std::string* error = nullptr);
  ~SdlPlatform() override;

  void RunFrames(FrameCallback frame) override;
  RenderContext* renderContext() override { return window_.get(); }
  bool presents() const override { return true; }
  // The picture's part of the window's drawable (Letterbox.h).
  glm::ivec2 drawableSize() const override { return window_->picture().size; }
  bool soundDevice() const override { return true; }
  void SetDisplay(const DisplaySettings& settings) override;
  std::optional<WindowPlacement> windowPlacement() const override { return window_->placement(); }

  SdlWindow& window() { return *window_; }

 private:
  explicit SdlPlatform(std::unique_ptr<SdlWindow> window);
  std::unique_ptr<SdlWindow> window_;
  FrameInput frame_;  // reused every frame
};

// A GL context with no display, for pictures from headless runs (SDL's offscreen video
// driver on EGL). Null, with the reason in `error`, when none can be made.
std::unique_ptr<RenderContext> OpenOffscreenContext(std::string* error = nullptr);

}  // namespace engine
