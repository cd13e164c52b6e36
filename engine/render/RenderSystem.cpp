#include "engine/render/RenderSystem.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/ImageFile.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/detail/FrameData.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

using detail::FrameData;
using detail::MergedMesh;
using detail::MeshDraw;
using detail::MeshSource;
using detail::SpriteBatch;

class RenderSystem::ContextWatch : public RenderContext::User {
 public:
  explicit ContextWatch(RenderSystem& system) : system_(system) {}
  void OnContextLost() override { system_.ContextLost(); }

 private:
  RenderSystem& system_;
};

namespace {

// A shadow reaches this many caster radii along the light, fading out over the last three.
constexpr float kShadowFadeStart = 1.0f;
constexpr float kShadowFadeLength = 3.0f;
// The blob's outer and inner (fully dark) radius, in caster radii.
constexpr float kShadowOuter = 1.3f;
constexpr float kShadowInner = 0.4f;
constexpr float kShadowStrength = 0.8f;
// The share of the screen that shadows may cover in all; the nearest caster always gets one.
// Keeps the blobs of long, flat things (a ridge across the slope) from darkening the view.
constexpr float kShadowAreaBudget = 0.15f;
// On a surface at a grazing angle to the light a blob stretches; past this it is cut short.
constexpr float kShadowMaxStretch = 3.0f;

// A flat quad on the screen this large (pixels) or larger draws apart from textured quads.
constexpr float kLargeFlatQuadPixels = 4096.0f;

// The area a screen quad covers, in pixels (its corners go round it in order).
float ScreenArea(const Quad& quad) {
  float twice = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const glm::vec3& a = quad.corners[i].position;
    const glm::vec3& b = quad.corners[(i + 1) % 4].position;
    twice += a.x * b.y - b.x * a.y;
  }
  return 0.5f * std::abs(twice);
}

// A mesh that has not moved nor changed colour for this many frames joins its cell's
// merged mesh; one that moves leaves it at once.
constexpr uint32_t kStillFrames = 30;
// The edge of a merging cell, in world units: small enough that the fog and the view
// still leave whole cells out, large enough that a course takes few draw calls. Meshes
// larger than a cell are drawn on their own.
constexpr float kCellSize = 32.0f;
// How far (pixels) a merged round shape's outline may stray from the full shape's.
constexpr float kDetailPixels = 0.5f;

// The segments that keep a round part of `radius` world units at `distance` from the
// camera within kDetailPixels of the full shape: a circle of r pixels drawn with s segments
// is off by r (1 - cos(pi / s)), about r pi^2 / (2 s^2). `focal` is pixels per world unit
// at distance 1.
float SegmentsNeeded(float radius, float distance, float focal) {
  const float pixels = focal * radius / distance;
  return glm::pi<float>() * std::sqrt(pixels / (2.0f * kDetailPixels));
}

// The coarsest detail with at least `needed` segments (the finest when none has).
int DetailWith(float needed) {
  int detail = 0;
  while (detail + 1 < kDetailLevels && static_cast<float>(kDetailSegments[detail + 1]) >= needed)
    ++detail;
  return detail;
}

// The coarsest level of detail that keeps such a part within kDetailPixels.
int DetailFor(float radius, float distance, float focal) {
  return DetailWith(SegmentsNeeded(radius, distance, focal));
}

// A merged cell is built at one of these: 0 when its largest round part needs more segments
// than the finest detail has (every member at the finest), else 1 + that part's detail.
constexpr int kCellLevels = kDetailLevels + 1;

uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <typename T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// The shaders' light is sRGB squared, as near to linear as a square root can undo cheaply.
glm::vec3 ToLinear(const glm::vec4& srgb) {
  const glm::vec3 c = glm::max(glm::vec3(srgb), glm::vec3(0.0f));
  return c * c;
}

struct Sphere {
  glm::vec3 center{0.0f};
  float radius = 0.0f;
  glm::vec3 extents{0.0f};  // of the box in world axes
};

Sphere WorldSphere(const glm::mat4& model, const Bounds& bounds) {
  const glm::mat3 axes(model);
  const glm::vec3 extents = glm::abs(axes[0]) * bounds.extents.x +
                            glm::abs(axes[1]) * bounds.extents.y +
                            glm::abs(axes[2]) * bounds.extents.z;
  return {glm::vec3(model * glm::vec4(bounds.center, 1.0f)), glm::length(extents), extents};
}

// The six planes of the view volume, normals inwards, from a GL clip matrix.
struct Frustum {
  glm::vec4 planes[6];

  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = row3 + row0;
    planes[1] = row3 - row0;
    planes[2] = row3 + row1;
    planes[3] = row3 - row1;
    planes[4] = row3 + row2;
    planes[5] = row3 - row2;
    for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
  }

  bool Sees(const Sphere& s) const {
    for (const glm::vec4& p : planes) {
      if (glm::dot(glm::vec3(p), s.center) + p.w < -s.radius) return false;
    }
    return true;
  }
};

// The screen rectangle (x, y, width, height in pixels) round a capsule from `from` to `to`:
// the two end spheres projected, and the box round them.
glm::ivec4 ShadowRect(const FrameData& f, const glm::vec3& from, const glm::vec3& to,
                      float radius) {
  const glm::vec2 half = glm::vec2(f.size) * 0.5f;
  // Pixels per world unit at view depth 1, across and up: the lengths of the first two rows
  // of the view-projection (the view only turns).
  const glm::mat4& m = f.viewProjection;
  const glm::vec2 focal = half * glm::vec2(glm::length(glm::vec3(m[0][0], m[1][0], m[2][0])),
                                           glm::length(glm::vec3(m[0][1], m[1][1], m[2][1])));
  glm::vec2 least(1e9f), most(-1e9f);
  for (const glm::vec3& end : {from, to}) {
    const glm::vec4 clip = f.viewProjection * glm::vec4(end, 1.0f);
    if (clip.w <= radius) return {0, 0, f.size.x, f.size.y};  // reaches the camera
    const glm::vec2 pixel = (glm::vec2(clip) / clip.w + 1.0f) * half;
    const glm::vec2 reach = focal * (radius / (clip.w - radius));
    least = glm::min(least, pixel - reach);
    most = glm::max(most, pixel + reach);
  }
  const glm::ivec2 a = glm::clamp(glm::ivec2(glm::floor(least)) - 1, glm::ivec2(0), f.size);
  const glm::ivec2 b = glm::clamp(glm::ivec2(glm::ceil(most)) + 1, glm::ivec2(0), f.size);
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

// The radius of the round part of a shape whose detail depends on its segments (round
// about its Y axis), in world units; 0 for shapes without one.
float RoundRadius(const MeshRenderer& r, const glm::mat4& model) {
  if (r.mesh) return 0.0f;
  const float across = std::max(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[2])));
  switch (r.primitive) {
    case PrimitiveType::Sphere:
      return 0.5f * std::max(across, glm::length(glm::vec3(model[1])));
    case PrimitiveType::Capsule:
    case PrimitiveType::Cylinder:
    case PrimitiveType::Cone:
      return 0.5f * across;
    default:
      return 0.0f;
  }
}

bool NormalMatrix(const glm::mat4& model, glm::mat3& out) {
  const glm::mat3 linear(model);
  if (std::abs(glm::determinant(linear)) < 1e-12f) return false;  // flattened to nothing
  out = glm::inverseTranspose(linear);
  return true;
}

// How much of a blob covers a point at `r` (0 at the centre, 1 at the outer radius): what
// a sphere's soft shadow covers where the ray to the light misses its centre by r.
void MakeBlob(Image& image) {
  constexpr int kSize = 64;
  constexpr float kInner2 = (kShadowInner / kShadowOuter) * (kShadowInner / kShadowOuter);
  image.width = image.height = kSize;
  image.pixels.assign(kSize * kSize * 4, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
      float cover = std::clamp((1.0f - (dx * dx + dy * dy)) / (1.0f - kInner2), 0.0f, 1.0f);
      cover = cover * cover * (3.0f - 2.0f * cover);
      const auto value = static_cast<uint8_t>(std::lround(255.0f * cover));
      for (int c = 0; c < 4; ++c) image.pixels[(y * kSize + x) * 4 + c] = value;
    }
  }
}

// Where a ray from `from` along unit `dir` first enters a box, within `reach`; the face's
// outward normal in `normal`. Starting inside the box is no hit.
bool RayEntersBox(const glm::vec3& from, const glm::vec3& dir, float reach,
                  const glm::vec3& center, const glm::vec3 (&axes)[3], const glm::vec3& half,
                  float& at, glm::vec3& normal) {
  float enter = -1e30f, leave = reach;
  for (int i = 0; i < 3; ++i) {
    const float offset = glm::dot(axes[i], center - from);
    const float speed = glm::dot(axes[i], dir);
    if (std::abs(speed) < 1e-6f) {
      if (std::abs(offset) > half[i]) return false;
      continue;
    }
    float near = (offset - half[i]) / speed, far = (offset + half[i]) / speed;
    if (near > far) std::swap(near, far);
    // The face entered is the one turned against the ray (a flat box has both at once).
    const glm::vec3 face = speed > 0.0f ? -axes[i] : axes[i];
    if (near > enter) {
      enter = near;
      normal = face;
    }
    leave = std::min(leave, far);
    if (enter > leave) return false;
  }
  if (enter < 0.0f) return false;
  at = enter;
  return true;
}

void MakeFlake(Image& image) {
  constexpr int kSize = 32;
  image.width = image.height = kSize;
  image.pixels.assign(kSize * kSize * 4, 255);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
      const float fall = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
      image.pixels[(y * kSize + x) * 4 + 3] =
          static_cast<uint8_t>(std::lround(255.0f * fall * fall));
    }
  }
}

// Takes the material's texture and lighting, then files the draw as opaque or transparent
// with its depth along the view.
void QueueDraw(FrameData& f, MeshDraw& d, const Material* material, const Sphere& sphere) {
  d.texture = material && material->texture ? &material->texture->image : nullptr;
  d.lit = material ? material->lit : true;
  d.depth = glm::dot(sphere.center - f.cameraPosition, f.cameraForward);
  if (material && material->blend == BlendMode::Transparent) {
    f.transparent.push_back(d);
  } else {
    d.color.a = 1.0f;
    f.opaque.push_back(d);
  }
}

}  // namespace

struct RenderSystem::Batch {
  std::vector<const MeshRenderer*> members;  // this frame's, in registration order
  uint64_t signature = 0;                    // of this frame's members
  bool visible = false;                      // some member is in view this frame
  bool lit = true;
  bool doubleSided = false;
  // Round this frame's members' spheres, and the largest radius of their round parts.
  glm::vec3 least{0.0f}, most{0.0f};
  float largest = 0.0f;
  // One merged mesh per level of detail, built when first needed.
  struct Level {
    uint64_t builtSignature = 0;  // of the members it was built from; 0: none
    MergedMesh mesh;
  };
  Level levels[kCellLevels];
};

RenderSystem::RenderSystem(Engine& engine)
    : engine_(engine), frame_(std::make_unique<FrameData>()) {
  for (int i = 0; i < kPrimitiveTypeCount; ++i) {
    for (int level = 0; level < kDetailLevels; ++level) {
      primitiveData_[level][i] =
          BuildPrimitive(static_cast<PrimitiveType>(i), kDetailSegments[level]);
    }
    primitiveBounds_[i] = Bounds::Of(primitiveData_[0][i].positions);
  }
  MakeFlake(flake_);
  MakeBlob(blob_);
  frame_->opaque.reserve(256);
  frame_->transparent.reserve(64);
  casterCandidates_.reserve(256);
  receivers_.reserve(256);
  frame_->quadVertices.reserve(4096);
  frame_->worldBatches.reserve(64);
  frame_->screenBatches.reserve(256);
}

RenderSystem::~RenderSystem() {
  DetachContext();
}

bool RenderSystem::AttachContext(RenderContext& context) {
  DetachContext();
  context.MakeCurrent();
  auto gl = std::make_unique<detail::GlRenderer>();
  std::string error;
  if (!gl->Init(context.api(), programFile_, error)) {
    lastError_ = error;
    engine_.log().Error("The renderer cannot start: {}", error);
    return false;
  }
  gl->SetWindowKeepsDepth(context.keepsDepth());
  gl_ = std::move(gl);
  context_ = &context;
  watch_ = std::make_unique<ContextWatch>(*this);
  context.SetUser(watch_.get());
  lastError_.clear();
  return true;
}

void RenderSystem::DetachContext() {
  if (!context_) return;
  context_->MakeCurrent();
  context_->SetUser(nullptr);
  ContextLost();
}

void RenderSystem::ContextLost() {
  if (gl_) gl_->Release();
  gl_.reset();
  context_ = nullptr;
  released_.clear();
  // Merged meshes keep no CPU copy: a new context gets them built again.
  for (auto& batch : batches_) {
    for (Batch::Level& level : batch->levels) level.builtSignature = 0;
  }
}

void RenderSystem::AddScreenList(const DrawList* list) {
  AddOnce(screenLists_, list);
}
void RenderSystem::RemoveScreenList(const DrawList* list) {
  RemoveFrom(screenLists_, list);
}
void RenderSystem::AddWorldList(const DrawList* list) {
  AddOnce(worldLists_, list);
}
void RenderSystem::RemoveWorldList(const DrawList* list) {
  RemoveFrom(worldLists_, list);
}

void RenderSystem::Register(Camera& camera) {
  AddOnce(cameras_, &camera);
}
void RenderSystem::Unregister(Camera& camera) {
  RemoveFrom(cameras_, &camera);
}
void RenderSystem::Register(DirectionalLight& light) {
  AddOnce(lights_, &light);
}
void RenderSystem::Unregister(DirectionalLight& light) {
  RemoveFrom(lights_, &light);
}
void RenderSystem::Register(MeshRenderer& renderer) {
  AddOnce(meshRenderers_, &renderer);
}
void RenderSystem::Unregister(MeshRenderer& renderer) {
  RemoveFrom(meshRenderers_, &renderer);
}
void RenderSystem::Register(DynamicMesh& mesh) {
  AddOnce(dynamicMeshes_, &mesh);
}
void RenderSystem::Unregister(DynamicMesh& mesh) {
  RemoveFrom(dynamicMeshes_, &mesh);
  if (gl_) released_.push_back(&mesh);
}
void RenderSystem::Register(LineRenderer& line) {
  AddOnce(lines_, &line);
}
void RenderSystem::Unregister(LineRenderer& line) {
  RemoveFrom(lines_, &line);
}
void RenderSystem::Register(ParticleEmitter& emitter) {
  AddOnce(emitters_, &emitter);
}
void RenderSystem::Unregister(ParticleEmitter& emitter) {
  RemoveFrom(emitters_, &emitter);
}

Camera* RenderSystem::activeCamera() const {
  for (Camera* camera : cameras_) {
    if (camera->isMain) return camera;
  }
  return cameras_.empty() ? nullptr : cameras_.front();
}

void RenderSystem::Render() {
  if (!context_ || !gl_) return;
  context_->MakeCurrent();
  for (const DynamicMesh* mesh : released_) gl_->Forget(mesh);
  released_.clear();

  // What an earlier run found of a lower scale in a window of this size: where it was
  // slower, this run does not try it at its start (nor make the buffers for it).
  const glm::ivec2 window = context_->picture().size;
  if (window != trialWindow_) {
    trialWindow_ = window;
    if (gl_->LowerScaleWasSlower(window)) resolution_.PresumeLowerSlower();
  }
  // The scale follows the time from one frame's start to the next: what the player sees.
  const auto start = std::chrono::steady_clock::now();
  if (framesRendered_ > 0)
    resolution_.Update(std::chrono::duration<float>(start - lastFrameStart_).count());
  lastFrameStart_ = start;
  if (resolution_.foundLowerSlower() && !slowerNoted_) {
    gl_->NoteLowerScaleSlower(window);
    slowerNoted_ = true;
  }

  stats_ = {};
  BuildFrame();
  gl_->Draw(*frame_, samples_, resolution_.scale(), engine_.log(), stats_);
  if (context_->presents()) context_->Present();
  ++framesRendered_;
}

void RenderSystem::BuildFrame() {
  FrameData& f = *frame_;
  f.Clear();
  f.size = glm::max(engine_.screenSize(), glm::ivec2(1));
  // The frame's screen is the picture the context letterboxes. A screen of another size
  // (a context that has not caught up with a resize, a test's own size) is drawn from the
  // corner as it always was.
  const PictureRect picture = context_->picture();
  const bool letterboxed = picture.size == f.size;
  f.origin = letterboxed ? picture.origin : glm::ivec2(0);
  f.framebufferSize = letterboxed ? glm::max(context_->drawableSize(), glm::ivec2(1)) : f.size;
  const Camera* camera = activeCamera();
  if (camera) {
    f.hasCamera = true;
    f.viewProjection = camera->projectionMatrix() * camera->drawnViewMatrix();
    f.inverseViewProjection = glm::inverse(f.viewProjection);
    f.nearPlane = camera->nearPlane();
    f.farPlane = camera->farPlane();
    glm::vec3 scale;
    glm::quat rotation;
    camera->transform().GetDrawnWorld(f.cameraPosition, rotation, scale);
    f.cameraForward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    f.cameraRight = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    f.cameraUp = rotation * glm::vec3(0.0f, 1.0f, 0.0f);
    f.sky = camera->clear == CameraClear::SkyGradient;
    f.skyTop = glm::vec3(camera->skyTopColor);
    f.skyBottom = glm::vec3(camera->skyBottomColor);
    f.clearColor = glm::vec3(camera->backgroundColor);
    f.fog = camera->fog;
    f.fogStart = camera->fogStart;
    f.fogEnd = camera->fogEnd;
    f.fogToSky = camera->fogToSky && f.sky;
    // Fog that takes the sky's colour fades to the background colour when there is no sky.
    f.fogColor = glm::vec3(camera->fogToSky && !f.sky ? camera->backgroundColor : camera->fogColor);
  } else {
    f.clearColor = glm::vec3(0.0f);
  }

  if (const DirectionalLight* light = activeLight()) {
    f.toLight = -light->direction();
    f.lightColor = ToLinear(light->color) * std::max(light->intensity, 0.0f);
    f.ambient = ToLinear(light->ambientColor);
  } else {
    // From above, over the camera's shoulder.
    f.toLight =
        glm::normalize(glm::vec3(0.0f, 1.0f, 0.0f) - 0.6f * f.cameraForward + 0.3f * f.cameraRight);
    f.lightColor = glm::vec3(1.0f);
    f.ambient = ToLinear(glm::vec4(0.56f, 0.63f, 0.75f, 1.0f));
  }

  if (f.hasCamera) AddMeshDraws();
  AddSprites();
}

void RenderSystem::AddMeshDraws() {
  FrameData& f = *frame_;
  const Frustum frustum(f.viewProjection);
  // Fog that ends in the sky's (or the background's) colour hides what lies wholly past
  // its end: such meshes would be drawn in exactly the colour behind them.
  const bool fogHides = f.fog && (f.fogToSky || (!f.sky && f.fogColor == f.clearColor));
  auto hidden = [&](const Sphere& sphere) {
    return !frustum.Sees(sphere) ||
           (fogHides && glm::distance(sphere.center, f.cameraPosition) - sphere.radius > f.fogEnd);
  };

  // Pixels per world unit at view depth 1, up the screen.
  const glm::mat4& m = f.viewProjection;
  const float focal =
      0.5f * static_cast<float>(f.size.y) * glm::length(glm::vec3(m[0][1], m[1][1], m[2][1]));

  receivers_.clear();
  for (auto& batch : batches_) {
    batch->members.clear();
    batch->signature = 0;
    batch->visible = false;
    batch->least = glm::vec3(1e30f);
    batch->most = glm::vec3(-1e30f);
    batch->largest = 0.0f;
  }
  for (MeshRenderer* r : meshRenderers_) {
    const glm::mat4 model = r->transform().drawnLocalToWorld();
    const glm::vec4 color = r->color();
    const uint64_t shape = r->mesh ? r->mesh->version() : static_cast<uint64_t>(r->primitive);
    if (model != r->lastModel_ || color != r->lastColor_ || r->lastLook_[0] != r->mesh ||
        r->lastLook_[1] != r->material || r->lastShape_ != shape) {
      r->lastModel_ = model;
      r->lastColor_ = color;
      r->lastLook_[0] = r->mesh;
      r->lastLook_[1] = r->material;
      r->lastShape_ = shape;
      r->stillFrames_ = 0;
      r->stillId_ = 0;
    } else if (r->stillFrames_ < kStillFrames && ++r->stillFrames_ == kStillFrames) {
      r->stillId_ = ++lastStillId_;
    }
    const Bounds& bounds =
        r->mesh ? r->mesh->bounds() : primitiveBounds_[static_cast<int>(r->primitive)];
    const Sphere sphere = WorldSphere(model, bounds);
    const Material* material = r->material;
    const bool opaque = !material || material->blend != BlendMode::Transparent;
    const bool seen = !hidden(sphere);
    const bool merged = r->stillId_ != 0 && opaque && !(material && material->texture) &&
                        sphere.radius <= kCellSize;

    if (merged) {
      // Into its cell's merged mesh, drawn when any member is in view.
      const glm::ivec3 cell(glm::floor(sphere.center / kCellSize));
      const bool lit = material ? material->lit : true;
      const bool doubleSided = material && material->doubleSided;
      uint64_t key = Mix(Mix(Mix(0, static_cast<uint32_t>(cell.x)), static_cast<uint32_t>(cell.y)),
                         static_cast<uint32_t>(cell.z));
      key = Mix(key, (lit ? 1u : 0u) | (doubleSided ? 2u : 0u));
      auto found = batchByKey_.find(key);
      if (found == batchByKey_.end()) {
        found = batchByKey_.emplace(key, batches_.size()).first;
        batches_.push_back(std::make_unique<Batch>());
        batches_.back()->lit = lit;
        batches_.back()->doubleSided = doubleSided;
      }
      Batch& batch = *batches_[found->second];
      batch.members.push_back(r);
      batch.signature = Mix(batch.signature, r->stillId_);
      batch.visible = batch.visible || seen;
      batch.least = glm::min(batch.least, sphere.center - sphere.radius);
      batch.most = glm::max(batch.most, sphere.center + sphere.radius);
      batch.largest = std::max(batch.largest, RoundRadius(*r, model));
    }

    MeshDraw d;
    if (!seen || !NormalMatrix(model, d.normalMatrix)) {
      ++stats_.meshesCulled;
      continue;
    }
    if (opaque) {
      Receiver receiver{r, sphere.center, {}, glm::vec3(0.0f), sphere.radius};
      for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(model[i]);
        const float length = glm::length(axis);
        receiver.axes[i] = length > 1e-8f ? axis / length : glm::vec3(0.0f);
        receiver.halfSize[i] = bounds.extents[i] * length;
      }
      receivers_.push_back(receiver);
    }
    if (opaque && f.sky && !r->mesh && r->primitive == PrimitiveType::Box)
      f.skyOccluders.push_back(model);
    if (merged) continue;  // drawn with its cell
    d.model = model;
    d.color = color;
    d.source = r->mesh ? MeshSource::Asset : MeshSource::Primitive;
    d.asset = r->mesh;
    d.primitive = static_cast<int>(r->primitive);
    if (!r->mesh) {
      const float nearest = std::max(
          glm::distance(sphere.center, f.cameraPosition) - sphere.radius, f.nearPlane);
      d.detail = DetailFor(RoundRadius(*r, model), nearest, focal);
    }
    d.doubleSided = material && material->doubleSided;
    QueueDraw(f, d, material, sphere);
  }

  for (const DynamicMesh* m : dynamicMeshes_) {
    if (m->triangles().empty()) continue;
    const glm::mat4 model = m->transform().drawnLocalToWorld();
    const Sphere sphere = WorldSphere(model, m->bounds());
    MeshDraw d;
    if (hidden(sphere) || !NormalMatrix(model, d.normalMatrix)) {
      ++stats_.meshesCulled;
      continue;
    }
    const Material* material = m->material;
    d.model = model;
    d.color = m->color();
    d.source = MeshSource::Dynamic;
    d.dynamic = m;
    d.doubleSided = true;
    QueueDraw(f, d, material, sphere);
  }

  for (auto& owned : batches_) {
    Batch& batch = *owned;
    if (batch.members.empty()) {
      // Gone (a new scene, a rebuilt level): its meshes go too.
      for (Batch::Level& level : batch.levels) {
        if (level.builtSignature != 0 && gl_) gl_->Forget(&level.mesh);
        level.builtSignature = 0;
      }
      continue;
    }
    if (!batch.visible) continue;
    // The detail its largest round member needs at the cell's nearest point.
    const glm::vec3 center = (batch.least + batch.most) * 0.5f;
    const float reach = glm::length(batch.most - batch.least) * 0.5f;
    const float nearest = std::max(glm::distance(center, f.cameraPosition) - reach, f.nearPlane);
    const float needed = SegmentsNeeded(batch.largest, nearest, focal);
    const int cellLevel =
        needed > static_cast<float>(kDetailSegments[0]) ? 0 : 1 + DetailWith(needed);
    Batch::Level& level = batch.levels[cellLevel];
    if (level.builtSignature != batch.signature) BuildBatch(batch, cellLevel);
    if (level.mesh.triangles == 0) continue;
    MeshDraw d;
    d.source = MeshSource::Merged;
    d.merged = &level.mesh;
    d.lit = batch.lit;
    d.doubleSided = batch.doubleSided;
    d.depth = glm::dot(center - f.cameraPosition, f.cameraForward);
    f.opaque.push_back(d);
  }

  // Near to far, so a software rasteriser's depth test spares hidden pixels their shading;
  // transparent surfaces far to near, so each blends over what is behind it.
  std::sort(f.opaque.begin(), f.opaque.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.depth < b.depth; });
  std::sort(f.transparent.begin(), f.transparent.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });

  AddShadows();
}

namespace {

// Whether a point (in a primitive's own space) lies inside the closed shape drawn with
// `segments`, by a margin: the polygon's sides lie inside the round shape's outline.
bool InsidePrimitive(PrimitiveType type, int segments, const glm::vec3& q) {
  constexpr float kMargin = 1e-3f;
  const float inset = std::cos(glm::pi<float>() / static_cast<float>(std::max(segments, 3)));
  const float across = std::sqrt(q.x * q.x + q.z * q.z);
  switch (type) {
    case PrimitiveType::Box:
      return std::max({std::abs(q.x), std::abs(q.y), std::abs(q.z)}) < 0.5f - kMargin;
    case PrimitiveType::Sphere:
      return glm::length(q) < 0.5f * inset * inset - kMargin;
    case PrimitiveType::Cylinder:
      return std::abs(q.y) < 1.0f - kMargin && across < 0.5f * inset - kMargin;
    case PrimitiveType::Cone:
      return q.y > -0.5f + kMargin && across < 0.5f * (0.5f - q.y) * inset - kMargin;
    default:
      return false;
  }
}

}  // namespace

void RenderSystem::BuildBatch(Batch& batch, int cellLevel) {
  Batch::Level& level = batch.levels[cellLevel];
  mergedVertices_.clear();
  mergedIndices_.clear();
  auto detailOf = [&](const MeshRenderer* r) {
    const int largestDetail = std::max(cellLevel - 1, 0);
    if (cellLevel == 0 || batch.largest <= 0.0f) return largestDetail;
    // The largest round part needs at most kDetailSegments[largestDetail] segments at the
    // cell's nearest point; a smaller one there needs fewer, by the square root of its
    // share of that radius.
    const float share = RoundRadius(*r, r->lastModel_) / batch.largest;
    return std::max(largestDetail,
                    DetailWith(static_cast<float>(kDetailSegments[largestDetail]) *
                               std::sqrt(share)));
  };
  // The closed shapes of the cell: a face wholly inside one of them cannot be seen from
  // outside it (its faces hide it; they are opaque and drawn with it), so it is left out.
  solids_.clear();
  for (const MeshRenderer* r : batch.members) {
    if (r->mesh) continue;
    const PrimitiveType type = r->primitive;
    if (type != PrimitiveType::Box && type != PrimitiveType::Sphere &&
        type != PrimitiveType::Cylinder && type != PrimitiveType::Cone)
      continue;
    if (std::abs(glm::determinant(glm::mat3(r->lastModel_))) < 1e-12f) continue;
    const Sphere sphere = WorldSphere(r->lastModel_, primitiveBounds_[static_cast<int>(type)]);
    solids_.push_back({r, glm::inverse(r->lastModel_), sphere.center, sphere.radius,
                       kDetailSegments[detailOf(r)]});
  }
  for (const MeshRenderer* r : batch.members) {
    const int detail = detailOf(r);
    std::span<const glm::vec3> positions, normals;
    std::span<const int32_t> triangles;
    if (r->mesh) {
      const std::string problem = r->mesh->Validate();
      if (!problem.empty()) {
        engine_.log().Error("Mesh {}: {}", r->mesh->path(), problem);
        continue;
      }
      positions = r->mesh->positions;
      normals = r->mesh->normals;
      triangles = r->mesh->triangles;
    } else {
      const MeshData& data = primitiveData_[detail][static_cast<int>(r->primitive)];
      positions = data.positions;
      normals = data.normals;
      triangles = data.triangles;
    }
    if (normals.empty()) {
      ComputeNormals(positions, triangles, scratchNormals_);
      normals = scratchNormals_;
    }
    glm::mat3 normalMatrix;
    if (!NormalMatrix(r->lastModel_, normalMatrix)) continue;
    glm::vec4 color = r->lastColor_;
    color.a = 1.0f;
    const auto base = static_cast<uint32_t>(mergedVertices_.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      const glm::vec3 p(r->lastModel_ * glm::vec4(positions[i], 1.0f));
      const glm::vec3 n = normalMatrix * normals[i];
      const float length = glm::length(n);
      mergedVertices_.push_back({p, length > 0.0f ? n / length : n, color});
    }
    // Which of the other shapes that reach it hold each vertex (up to 64 of them).
    const Bounds& bounds =
        r->mesh ? r->mesh->bounds() : primitiveBounds_[static_cast<int>(r->primitive)];
    const Sphere own = WorldSphere(r->lastModel_, bounds);
    uint64_t near = 0;
    int bit = 0;
    insideOf_.assign(positions.size(), 0);
    for (const Solid& solid : solids_) {
      if (bit == 64) break;
      if (solid.renderer == r ||
          glm::distance(solid.center, own.center) >= solid.radius + own.radius)
        continue;
      near |= uint64_t{1} << bit;
      for (size_t i = 0; i < positions.size(); ++i) {
        const glm::vec3 q(solid.toLocal * glm::vec4(mergedVertices_[base + i].position, 1.0f));
        if (InsidePrimitive(solid.renderer->primitive, solid.segments, q))
          insideOf_[i] |= uint64_t{1} << bit;
      }
      ++bit;
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const auto a = static_cast<size_t>(triangles[t]), b = static_cast<size_t>(triangles[t + 1]),
                 c = static_cast<size_t>(triangles[t + 2]);
      if (near && (insideOf_[a] & insideOf_[b] & insideOf_[c]) != 0) continue;  // hidden
      for (const size_t index : {a, b, c})
        mergedIndices_.push_back(base + static_cast<uint32_t>(index));
    }
  }
  level.builtSignature = batch.signature;
  level.mesh.triangles = static_cast<uint32_t>(mergedIndices_.size() / 3);
  if (gl_) gl_->UploadMerged(&level.mesh, mergedVertices_, mergedIndices_);
}

void RenderSystem::AddShadows() {
  FrameData& f = *frame_;
  // Those nearest the camera, within the fog.
  casterCandidates_.clear();
  for (const MeshRenderer* r : meshRenderers_) {
    if (!r->castShadow) continue;
    const Bounds& bounds =
        r->mesh ? r->mesh->bounds() : primitiveBounds_[static_cast<int>(r->primitive)];
    // Its drawn pose as this frame's mesh pass found it (composed once a frame).
    const Sphere s = WorldSphere(r->lastModel_, bounds);
    // A blob about the size of the shape: the mean of its half sizes.
    const float radius = (s.extents.x + s.extents.y + s.extents.z) / 3.0f;
    const float distance = glm::distance(s.center, f.cameraPosition);
    if (radius <= 0.0f || (f.fog && distance - s.radius > f.fogEnd)) continue;
    casterCandidates_.push_back({r, s.center, radius, distance});
  }
  const size_t casterCount = std::min<size_t>(casterCandidates_.size(), detail::kMaxShadowCasters);
  std::partial_sort(
      casterCandidates_.begin(), casterCandidates_.begin() + casterCount, casterCandidates_.end(),
      [](const CasterCandidate& a, const CasterCandidate& b) { return a.distance < b.distance; });
  casterCandidates_.resize(casterCount);

  // Full shadow leaves the sky's light only: the ratio of ambient to all light.
  const glm::vec3 tint =
      glm::sqrt(f.ambient / glm::max(f.ambient + f.lightColor, glm::vec3(1e-4f)));
  const glm::vec3 travel = -f.toLight;
  const float span = std::max(f.fogEnd - f.fogStart, 1e-3f);
  const Frustum frustum(f.viewProjection);
  const float budget =
      kShadowAreaBudget * static_cast<float>(f.size.x) * static_cast<float>(f.size.y);
  float area = 0.0f;
  f.shadows = {static_cast<uint32_t>(f.quadVertices.size() / 4), 0, &blob_, false, false};
  for (const CasterCandidate& c : casterCandidates_) {
    // The first surface along the light below the caster: not the caster itself, nor the
    // other parts of the same thing (casters that share its parent).
    const float reach = (kShadowFadeStart + kShadowFadeLength) * c.radius;
    const SceneObject* parent = c.renderer->object().parent();
    float nearest = reach;
    glm::vec3 normal(0.0f);
    bool found = false;
    for (const Receiver& r : receivers_) {
      if (r.renderer == c.renderer) continue;
      if (r.renderer->castShadow && parent && r.renderer->object().parent() == parent) continue;
      // The sphere round the box against the ray first.
      const glm::vec3 toCenter = r.center - c.center;
      const float along = std::clamp(glm::dot(toCenter, travel), 0.0f, nearest);
      if (glm::length(toCenter - travel * along) > r.radius) continue;
      float at = 0.0f;
      glm::vec3 face(0.0f);
      if (RayEntersBox(c.center, travel, nearest, r.center, r.axes, r.halfSize, at, face)) {
        nearest = at;
        normal = face;
        found = true;
      }
    }
    if (!found) continue;
    const glm::vec3 point = c.center + travel * nearest;
    // As a sphere would shade what is under it: fading as the caster rises away from
    // the surface, weaker on surfaces turned from the light and under fog.
    const float fade = std::clamp(1.0f - (nearest - kShadowFadeStart * c.radius) /
                                             (kShadowFadeLength * c.radius),
                                  0.0f, 1.0f);
    const float facing = std::clamp(glm::dot(normal, f.toLight) * 0.5f + 0.5f, 0.0f, 1.0f);
    float fog = 0.0f;
    if (f.fog) {
      fog = std::clamp((glm::distance(point, f.cameraPosition) - f.fogStart) / span, 0.0f, 1.0f);
      fog = fog * fog * (3.0f - 2.0f * fog);
    }
    const float strength = kShadowStrength * fade * facing * facing * (1.0f - fog);
    if (strength <= 0.004f) continue;

    // On the surface: across the light as wide as the blob, along it stretched by the slant.
    const float outer = kShadowOuter * c.radius;
    const float slant = std::abs(glm::dot(normal, f.toLight));
    const float stretch = std::min(1.0f / std::max(slant, 1e-3f), kShadowMaxStretch);
    glm::vec3 along = travel - normal * glm::dot(travel, normal);
    along = glm::length(along) > 1e-4f ? glm::normalize(along)
                                       : glm::normalize(glm::cross(normal, f.cameraRight));
    const glm::vec3 across = glm::cross(normal, along) * outer;
    along *= outer * stretch;
    if (!frustum.Sees({point, outer * stretch, glm::vec3(0.0f)})) continue;
    // What the shadow may reach on the screen: the box round the part of the light's ray
    // from the caster where it can fall.
    const glm::ivec4 rect =
        ShadowRect(f, c.center - travel * outer, c.center + travel * reach, outer);
    const float pixels = static_cast<float>(rect.z) * static_cast<float>(rect.w);
    if (area > 0.0f && area + pixels > budget) continue;
    area += pixels;
    const glm::vec4 color(tint * strength, strength);
    f.quadVertices.push_back({point - across - along, {0.0f, 1.0f}, color});
    f.quadVertices.push_back({point + across - along, {1.0f, 1.0f}, color});
    f.quadVertices.push_back({point + across + along, {1.0f, 0.0f}, color});
    f.quadVertices.push_back({point - across + along, {0.0f, 0.0f}, color});
    ++f.shadows.quadCount;
    ++stats_.shadows;
  }
}

void RenderSystem::AddSprites() {
  FrameData& f = *frame_;
  auto quadCount = [&f] { return static_cast<uint32_t>(f.quadVertices.size() / 4); };
  auto corner = [&f](const glm::vec3& p, const glm::vec2& uv, const glm::vec4& color) {
    f.quadVertices.push_back({p, uv, color});
  };

  if (f.hasCamera) {
    for (const LineRenderer* line : lines_) {
      const std::vector<glm::vec3>& points = line->points;
      if (points.size() < 2 || line->width <= 0.0f) continue;
      const Material* material = line->material;
      const glm::vec4 color = line->color * (material ? material->color : glm::vec4(1.0f));
      const glm::mat4 model =
          line->worldSpace ? glm::mat4(1.0f) : line->transform().drawnLocalToWorld();
      auto at = [&](size_t i) { return glm::vec3(model * glm::vec4(points[i], 1.0f)); };

      float length = 0.0f;
      for (size_t i = 1; i < points.size(); ++i) length += glm::distance(at(i - 1), at(i));
      const float half = line->width * 0.5f;
      // Each point's offset is across its tangent and the view, so the band faces the camera.
      auto side = [&](size_t i) {
        const glm::vec3 p = at(i);
        const glm::vec3 tangent = at(std::min(i + 1, points.size() - 1)) - at(i == 0 ? 0 : i - 1);
        glm::vec3 across = glm::cross(tangent, f.cameraPosition - p);
        const float size = glm::length(across);
        across = size > 1e-8f ? across / size : f.cameraUp;
        return across * half;
      };

      const uint32_t first = quadCount();
      float run = 0.0f;
      glm::vec3 p0 = at(0);
      glm::vec3 s0 = side(0);
      for (size_t i = 1; i < points.size(); ++i) {
        const glm::vec3 p1 = at(i);
        const glm::vec3 s1 = side(i);
        const float u0 = length > 0.0f ? run / length : 0.0f;
        run += glm::distance(p0, p1);
        const float u1 = length > 0.0f ? run / length : 1.0f;
        corner(p0 - s0, {u0, 1.0f}, color);
        corner(p1 - s1, {u1, 1.0f}, color);
        corner(p1 + s1, {u1, 0.0f}, color);
        corner(p0 + s0, {u0, 0.0f}, color);
        p0 = p1;
        s0 = s1;
      }
      f.worldBatches.push_back({first, quadCount() - first,
                                material && material->texture ? &material->texture->image : nullptr,
                                true, true});
    }

    for (const ParticleEmitter* emitter : emitters_) {
      const auto particles = emitter->particles();
      if (particles.empty()) continue;
      const Material* material = emitter->material;
      const glm::vec4 tint = material ? material->color : glm::vec4(1.0f);
      const float life = std::max(emitter->lifetime, 1e-6f);
      const uint32_t first = quadCount();
      for (const ParticleEmitter::Particle& p : particles) {
        const float t = std::clamp(p.age / life, 0.0f, 1.0f);
        const glm::vec4 color = glm::mix(emitter->startColor, emitter->endColor, t) * tint;
        const float half = 0.5f * p.size * (1.0f + (emitter->sizeOverLife - 1.0f) * t);
        const glm::vec3 r = f.cameraRight * half;
        const glm::vec3 u = f.cameraUp * half;
        corner(p.position - r - u, {0.0f, 1.0f}, color);
        corner(p.position + r - u, {1.0f, 1.0f}, color);
        corner(p.position + r + u, {1.0f, 0.0f}, color);
        corner(p.position - r + u, {0.0f, 0.0f}, color);
      }
      const bool textured = material && material->texture;
      f.worldBatches.push_back({first, quadCount() - first,
                                textured ? &material->texture->image : &flake_, textured, true});
    }
  }

  // Draw lists: one batch per run of quads with the same image. Flat-colour quads join
  // any run, marked by a u below zero that tells the shader not to sample. Quads with no
  // alpha at any corner blend to nothing and are left out: a clear panel over the whole
  // screen would cost as many pixels as the scene.
  // A large flat quad on the screen (a panel) is kept out of textured runs: there each of
  // its pixels would pay for a texture read whose texel it ignores, and a panel behind a
  // page of text is as many pixels as half the scene. Its run takes flat quads only.
  auto addList = [&](const DrawList& list, std::vector<SpriteBatch>& batches, bool screen) {
    bool flatRun = false;  // the last batch holds a large flat quad
    for (const Quad& quad : list.quads()) {
      if (quad.corners[0].color.a <= 0.0f && quad.corners[1].color.a <= 0.0f &&
          quad.corners[2].color.a <= 0.0f && quad.corners[3].color.a <= 0.0f) {
        continue;
      }
      const bool flat = quad.image == nullptr;
      const bool large = screen && flat && ScreenArea(quad) >= kLargeFlatQuadPixels;
      const bool follows =
          !batches.empty() && batches.back().firstQuad + batches.back().quadCount == quadCount();
      bool joins = follows;
      if (joins && flat) joins = !large || !batches.back().image;
      if (joins && !flat)
        joins = batches.back().image ? batches.back().image == quad.image : !flatRun;
      // Quads that hide what is under them need no blending (the same pixels).
      const bool opaque = screen && flat && quad.corners[0].color.a >= 1.0f &&
                          quad.corners[1].color.a >= 1.0f && quad.corners[2].color.a >= 1.0f &&
                          quad.corners[3].color.a >= 1.0f;
      if (!joins) {
        batches.push_back({quadCount(), 0, quad.image, false, false, opaque});
        flatRun = false;
      } else {
        if (!flat && !batches.back().image) batches.back().image = quad.image;
        batches.back().opaque = batches.back().opaque && opaque;
      }
      flatRun = flatRun || large;
      for (const QuadVertex& v : quad.corners) {
        f.quadVertices.push_back(v);
        if (flat) f.quadVertices.back().uv = glm::vec2(-1.0f);
      }
      ++batches.back().quadCount;
    }
  };
  if (f.hasCamera) {
    for (const DrawList* list : worldLists_) addList(*list, f.worldBatches, false);
  }
  for (const DrawList* list : screenLists_) addList(*list, f.screenBatches, true);

}

void RenderSystem::Finish() {
  if (!context_ || !gl_) return;
  context_->MakeCurrent();
  gl_->Finish();
}

bool RenderSystem::ReadFrame(Image& out) {
  if (!context_ || !gl_ || framesRendered_ == 0) return false;
  context_->MakeCurrent();
  // A presented frame is gone from the back buffer: the last one is drawn once more.
  if (context_->presents()) {
    FrameStats stats;
    gl_->Draw(*frame_, samples_, resolution_.scale(), engine_.log(), stats);
  }
  return gl_->ReadPixels(out);
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& file) {
  Image image;
  if (!ReadFrame(image)) {
    engine_.log().Error("No rendered frame to save as {}", file.string());
    return false;
  }
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  std::string error;
  if (!SavePng(file, image, &error)) {
    engine_.log().Error("Screenshot not saved: {}", error);
    return false;
  }
  return true;
}

}  // namespace engine
