#pragma once

#include <memory>

#include "engine/platform/Platform.h"
#include "engine/platform/RenderContext.h"

namespace engine {

// Frames as fast as the machine goes, each exactly 1/fps seconds long, with no events of
// its own and no sound device. With an offscreen context (for screenshots) the drawable is
// that context's; without one it is the 720 x 1280 portrait reference screen.
class HeadlessPlatform final : public Platform {
 public:
  static constexpr glm::ivec2 kReferenceScreen{720, 1280};  // pixels

  explicit HeadlessPlatform(int fps, std::unique_ptr<RenderContext> offscreen = nullptr);
  ~HeadlessPlatform() override;

  void RunFrames(FrameCallback frame) override;
  RenderContext* renderContext() override { return offscreen_.get(); }
  bool presents() const override { return false; }
  glm::ivec2 drawableSize() const override;
  bool soundDevice() const override { return false; }

  float step() const { return step_; }

 private:
  float step_;  // seconds
  std::unique_ptr<RenderContext> offscreen_;
  FrameInput frame_;  // reused every frame
};

}  // namespace engine
