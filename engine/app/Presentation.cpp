#include "engine/app/Presentation.h"

#include <fmt/format.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/anim/AnimTypes.h"
#include "engine/app/CacheFolder.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/content/ContentLibrary.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/platform/Platform.h"
#include "engine/platform/RenderContext.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenSystem.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {

void Presentation::RegisterTypes(TypeRegistry& types) {
  RegisterPhysicsTypes(types);
  RegisterRenderTypes(types);
  RegisterUiTypes(types);
  RegisterTweenTypes(types);
  RegisterAudioTypes(types);
  RegisterAnimTypes(types);
}

Presentation::Presentation(Engine& engine, Platform& platform) : engine_(engine) {
  // Order matters: the UI fills its draw lists in its render hook, before the renderer
  // draws them in its own.
  engine.RequireSystem<PhysicsSystem>();
  engine.RequireSystem<TweenSystem>();
  UiSystem& ui = engine.RequireSystem<UiSystem>();
  AudioSettings audio;
  soundLater_ = platform.soundDevice();
  live_ = platform.presents();
  audio.output = AudioOutput::None;
  engine.AddSystem<AudioSystem>(engine, audio);
  RenderSystem& render = engine.RequireSystem<RenderSystem>();
  render.AddWorldList(&ui.worldList());
  render.AddScreenList(&ui.screenList());
  render.SetRenderScale({.fixed = platform.display().renderScale});

  RenderContext* context = platform.renderContext();
  if (!context) {
    problem_ = "the run has no GL context";
    return;
  }
  // Linked programs kept from an earlier run: no GLSL compiled on the way to the first frame.
  if (const std::filesystem::path cache = UserCacheFolder(); !cache.empty())
    render.SetProgramFile(cache / "programs");
  if (!render.AttachContext(*context)) {
    problem_ = render.lastError();
    return;
  }
  canRender_ = true;
}

void Presentation::UseContent(const ContentLibrary& content) {
  if (UiSystem* ui = engine_.GetSystem<UiSystem>())
    ui->SetDefaultFont(content.Find<Font>(UiSystem::kDefaultFontAsset));
  // A window draws its images soon: they decode on other threads meanwhile, off the way
  // to the first frame (the GL context, the scene, the shader variants).
  if (canRender_ && live_)
    for (Texture* texture : content.All<Texture>()) DecodeAhead(texture->image);
}

void Presentation::FirstFrameShown() {
#if defined(__GLIBC__)
  // What loading the content, compiling the shaders and drawing the first frame freed goes
  // back to the system, not only to the allocator's free lists (the content loaded on a
  // thread of its own, whose arena the main thread does not reuse).
  malloc_trim(0);
#endif
  if (!soundLater_) return;
  soundLater_ = false;
  if (AudioSystem* audio = engine_.GetSystem<AudioSystem>()) audio->OpenOutput({});
}

Presentation::~Presentation() {
  if (RenderSystem* render = engine_.GetSystem<RenderSystem>()) render->DetachContext();
}

bool Presentation::SaveScreenshot(const std::filesystem::path& file) {
  RenderSystem* render = engine_.GetSystem<RenderSystem>();
  if (!canRender_ || !render) {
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
