#include "engine/app/Presentation.h"

#include <fmt/format.h>

#include <cstdlib>
#include <string_view>

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Window.h"
#include "engine/tween/TweenSystem.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {

#if !defined(__EMSCRIPTEN__)
namespace {
// A video driver named in the environment that draws on a screen of its own (a console
// framebuffer, say) needs no display variable; the offscreen and dummy drivers show nothing.
bool ChoosesAScreenDriver(const char* driver) {
  if (!driver || !*driver) return false;
  const std::string_view name(driver);
  return name != "offscreen" && name != "dummy";
}
}  // namespace
#endif

void Presentation::RegisterTypes(TypeRegistry& types) {
  RegisterPhysicsTypes(types);
  RegisterRenderTypes(types);
  RegisterUiTypes(types);
  RegisterTweenTypes(types);
  RegisterAudioTypes(types);
  RegisterAnimTypes(types);
}

Presentation::Presentation(Engine& engine, Mode mode) : engine_(engine) {
  // Order matters: the UI fills its draw lists in its render hook, before the renderer
  // draws them in its own.
  engine.RequireSystem<PhysicsSystem>();
  engine.RequireSystem<TweenSystem>();
  UiSystem& ui = engine.RequireSystem<UiSystem>();
  AudioSettings audio;
  if (mode != Mode::Window) audio.output = AudioOutput::None;
  engine.AddSystem<AudioSystem>(engine, audio);
  RenderSystem& render = engine.RequireSystem<RenderSystem>();
  render.AddWorldList(&ui.worldList());
  render.AddScreenList(&ui.screenList());

  if (mode == Mode::None) return;
#if !defined(__EMSCRIPTEN__)
  if (mode == Mode::Window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !ChoosesAScreenDriver(std::getenv("SDL_VIDEODRIVER"))) {
    // Without a display the window system would fall back to an invisible window.
    problem_ = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return;
  }
  if (mode == Mode::Offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
  WindowOptions options;
  options.offscreen = mode == Mode::Offscreen;
  std::string error;
  window_ = Window::Open(engine, options, &error);
  if (!window_) {
    problem_ = error.empty() ? std::string("no window could be opened") : error;
    return;
  }
  if (!render.AttachContext(*window_)) {
    problem_ = render.lastError();
    window_.reset();
    return;
  }
  if (mode == Mode::Window) engine.AddInputSource(*window_);
}

Presentation::~Presentation() {
  if (RenderSystem* render = engine_.GetSystem<RenderSystem>()) render->DetachContext();
}

bool Presentation::hasWindow() const {
  return window_ && window_->presents();
}
bool Presentation::canRender() const {
  return window_ != nullptr;
}
bool Presentation::TakeFocusLost() {
  return window_ && window_->TakeFocusLost();
}

bool Presentation::quitRequested() const {
  return window_ && window_->quitRequested();
}

bool Presentation::SaveScreenshot(const std::filesystem::path& file) {
  RenderSystem* render = engine_.GetSystem<RenderSystem>();
  if (!window_ || !render) {
    problem_ = problem_.empty() ? "nothing was rendered" : problem_;
    return false;
  }
  if (!render->SaveScreenshot(file)) {
    problem_ = fmt::format("cannot write {}", file.string());
    return false;
  }
  return true;
}

}  // namespace engine
