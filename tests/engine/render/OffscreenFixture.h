/*
 * Gives render tests a real engine that draws into an offscreen GL window, and the means to read
 * back what was drawn. Open has to come first: it makes the window, sizes the engine's screen to
 * it and attaches the render system. The helpers then put a camera and shapes into the scene, and
 * Frame ticks the engine once and returns the picture for PixelAt to sample.
 */
#pragma once

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace render_testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Rows are stored from the top, four bytes to a pixel, so y is flipped first. In a 360 by 640
// image, x = 2 on the bottom row is row 639 and starts at byte (639 * 360 + 2) * 4 = 920168. The
// fourth byte is left out.
inline Rgb PixelAt(const engine::Image& image, int x, int yFromBottom) {
  const int y = image.height - 1 - yFromBottom;
  const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
  return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
}

inline std::string Describe(Rgb c) {
  return fmt::format("({}, {}, {})", c.r, c.g, c.b);
}

// An engine with an offscreen window of `size` and a renderer attached to it. A machine
// without GL fails the test here, loudly: these tests do not skip.
class OffscreenTest : public testing::Test {
 protected:
  void Open(engine::GraphicsApiChoice api = engine::GraphicsApiChoice::OpenGL33,
            glm::ivec2 size = {360, 640}, int depthBits = 24) {
    // SDL reads this when its video starts, so it has to be set before the window is opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::WindowOptions options;
    options.offscreen = true;
    options.size = size;
    options.api = api;
    options.depthBits = depthBits;
    std::string error;
    window = engine::SdlWindow::Open(options, &error);
    ASSERT_NE(window, nullptr) << "no offscreen GL context: " << error;
    engine.SetScreenSize(window->drawableSize());
    render = &engine.RequireSystem<engine::RenderSystem>();
    ASSERT_TRUE(render->AttachContext(*window)) << render->lastError();
  }

  engine::Image Frame() {
    engine.Tick(1.0f / 60.0f);
    engine::Image image;
    EXPECT_TRUE(render->ReadFrame(image));
    return image;
  }

  engine::Camera& AddCamera(glm::vec3 position, glm::vec3 euler) {
    auto& object = engine.scene().CreateObject("Camera");
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalEulerAngles(euler);
    auto& camera = object.AddComponent<engine::Camera>();
    engine.scene().Attach(object);
    return camera;
  }

  engine::MeshRenderer& AddShape(engine::PrimitiveType type, const engine::Material* material,
                                 glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    auto& object = engine.scene().CreateObject("Shape");
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalScale(scale);
    auto& renderer = object.AddComponent<engine::MeshRenderer>();
    renderer.primitive = type;
    // The renderer holds a plain pointer: the test must keep what Colour returned alive while
    // frames are drawn.
    renderer.material = const_cast<engine::Material*>(material);
    engine.scene().Attach(object);
    return renderer;
  }

  static std::unique_ptr<engine::Material> Colour(glm::vec4 color, bool lit = true) {
    auto m = std::make_unique<engine::Material>();
    m->color = color;
    m->lit = lit;
    return m;
  }

  // The engine goes first: the renderer lets go of the context before the window closes.
  std::unique_ptr<engine::SdlWindow> window;
  engine::Engine engine;
  engine::RenderSystem* render = nullptr;
};

}  // namespace render_testing
