#pragma once

#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/platform/web/BrowserGamepads.h"

namespace engine {

// The browser: the page's canvas (#canvas) with a WebGL2 context as the window, the page's
// animation frames as the frames, and the pointers the page hands over (fallline-page.js
// sizes the canvas in device pixels). RunFrames returns at once; the page keeps calling the
// frame until it returns false.
class BrowserPlatform final : public Platform {
 public:
  // Null, with the reason in `error`, when the browser offers no WebGL2.
  static std::unique_ptr<BrowserPlatform> Open(std::string* error = nullptr);
  ~BrowserPlatform() override;

  void RunFrames(FrameCallback frame) override;
  RenderContext* renderContext() override;
  bool presents() const override { return true; }
  glm::ivec2 drawableSize() const override;
  bool soundDevice() const override { return true; }

  class Canvas;

 private:
  explicit BrowserPlatform(std::unique_ptr<Canvas> canvas);
  std::unique_ptr<Canvas> canvas_;
  FrameInput frame_;  // reused every frame
  BrowserGamepads gamepads_;
};

}  // namespace engine
