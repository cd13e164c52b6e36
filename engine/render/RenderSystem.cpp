#include "engine/render/RenderSystem.h"

#include <glm/geometric.hpp>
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

// The share of the screen that shadows may cover in all; the nearest caster always gets one.
constexpr float kShadowAreaBudget = 0.15f;

// Below this a frame is too coarse to read.
constexpr float kMinRenderScale = 0.25f;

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

bool NormalMatrix(const glm::mat4& model, glm::mat3& out) {
  const glm::mat3 linear(model);
  if (std::abs(glm::determinant(linear)) < 1e-12f) return false;  // flattened to nothing
  out = glm::inverseTranspose(linear);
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

RenderSystem::RenderSystem(Engine& engine)
    : engine_(engine), frame_(std::make_unique<FrameData>()) {
  for (int i = 0; i < kPrimitiveTypeCount; ++i) {
    primitiveBounds_[i] = Bounds::Of(BuildPrimitive(static_cast<PrimitiveType>(i)).positions);
  }
  MakeFlake(flake_);
  frame_->opaque.reserve(256);
  frame_->transparent.reserve(64);
  frame_->casters.reserve(2 * detail::kMaxShadowCasters);
  frame_->shadowPasses.reserve(detail::kMaxShadowCasters);
  casterCandidates_.reserve(64);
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
  if (!gl->Init(context.api(), error)) {
    lastError_ = error;
    engine_.log().Error("The renderer cannot start: {}", error);
    return false;
  }
  gl_ = std::move(gl);
  context_ = &context;
  watch_ = std::make_unique<ContextWatch>(*this);
  context.SetUser(watch_.get());
  lastError_.clear();
  return true;
}

void RenderSystem::SetRenderScale(float scale) {
  renderScale_ = std::isfinite(scale) ? std::clamp(scale, kMinRenderScale, 1.0f) : 1.0f;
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

  stats_ = {};
  BuildFrame();
  gl_->Draw(*frame_, samples_, engine_.log(), stats_);
  if (context_->presents()) {
    gl_->CopyToScreen(context_->drawableSize());
    context_->Present();
  }
  ++framesRendered_;
}

void RenderSystem::BuildFrame() {
  FrameData& f = *frame_;
  f.Clear();
  const glm::ivec2 screen = glm::max(engine_.screenSize(), glm::ivec2(1));
  f.screenUnits = glm::vec2(screen);
  f.size = renderScale_ == 1.0f
               ? screen
               : glm::max(glm::ivec2(glm::round(f.screenUnits * renderScale_)), glm::ivec2(1));

  const Camera* camera = activeCamera();
  if (camera) {
    f.hasCamera = true;
    f.viewProjection = camera->projectionMatrix() * camera->viewMatrix();
    f.inverseViewProjection = glm::inverse(f.viewProjection);
    f.nearPlane = camera->nearPlane();
    f.farPlane = camera->farPlane();
    const Transform& t = camera->transform();
    const glm::quat rotation = t.rotation();
    f.cameraPosition = t.position();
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

  // Shadow casters: those nearest the camera, as many as the shader takes.
  casterCandidates_.clear();
  for (const MeshRenderer* r : meshRenderers_) {
    if (!r->castShadow) continue;
    const Bounds& bounds =
        r->mesh ? r->mesh->bounds() : primitiveBounds_[static_cast<int>(r->primitive)];
    const Sphere s = WorldSphere(r->transform().localToWorld(), bounds);
    // A blob about the size of the shape: the mean of its half sizes.
    const float radius = (s.extents.x + s.extents.y + s.extents.z) / 3.0f;
    if (radius <= 0.0f) continue;
    casterCandidates_.push_back({r, s.center, radius, glm::distance(s.center, f.cameraPosition)});
  }
  const size_t casterCount = std::min<size_t>(casterCandidates_.size(), detail::kMaxShadowCasters);
  std::partial_sort(
      casterCandidates_.begin(), casterCandidates_.begin() + casterCount, casterCandidates_.end(),
      [](const CasterCandidate& a, const CasterCandidate& b) { return a.distance < b.distance; });
  casterCandidates_.resize(casterCount);
  // Each shadow costs its screen area; past a budget, farther casters go without. Shadows
  // that overlap (the parts of the rider) share one pass over the box round them.
  struct Group {
    glm::ivec4 rect{0};
    glm::vec4 data[2 * detail::kMaxCastersPerShadowPass];
    int count = 0;
  };
  Group groups[detail::kMaxShadowCasters];
  int groupCount = 0;
  auto areaOf = [](const glm::ivec4& r) {
    return static_cast<float>(r.z) * static_cast<float>(r.w);
  };
  auto unite = [](const glm::ivec4& a, const glm::ivec4& b) {
    const glm::ivec2 lo = glm::min(glm::ivec2(a), glm::ivec2(b));
    const glm::ivec2 hi =
        glm::max(glm::ivec2(a) + glm::ivec2(a.z, a.w), glm::ivec2(b) + glm::ivec2(b.z, b.w));
    return glm::ivec4(lo, hi - lo);
  };
  const glm::vec3 travel = -f.toLight;
  const float budget =
      kShadowAreaBudget * static_cast<float>(f.size.x) * static_cast<float>(f.size.y);
  float area = 0.0f;
  for (const CasterCandidate& c : casterCandidates_) {
    const float outer = 1.3f * c.radius, inner = 0.4f * c.radius;
    const float fadeStart = 1.0f * c.radius, fadeLength = 3.0f * c.radius;
    const glm::ivec4 rect = ShadowRect(f, c.center - travel * outer,
                                       c.center + travel * (fadeStart + fadeLength), outer);
    if (areaOf(rect) <= 0.0f) continue;
    int join = -1;
    float joinedArea = areaOf(rect);
    for (int g = 0; g < groupCount; ++g) {
      if (groups[g].count >= detail::kMaxCastersPerShadowPass) continue;
      const float united = areaOf(unite(groups[g].rect, rect));
      const float growth = united - areaOf(groups[g].rect);
      if (united <= areaOf(groups[g].rect) + areaOf(rect) && growth < joinedArea) {
        join = g;
        joinedArea = growth;
      }
    }
    if (area > 0.0f && area + joinedArea > budget) continue;
    area += joinedArea;
    Group& group = join >= 0 ? groups[join] : groups[groupCount++];
    group.rect = join >= 0 ? unite(group.rect, rect) : rect;
    group.data[2 * group.count] = glm::vec4(c.center, outer * outer);
    group.data[2 * group.count + 1] =
        glm::vec4(1.0f / (outer * outer - inner * inner), fadeStart, 1.0f / fadeLength, 0.8f);
    ++group.count;
  }
  for (int g = 0; g < groupCount; ++g) {
    f.shadowPasses.push_back(
        {groups[g].rect, static_cast<int>(f.casters.size() / 2), groups[g].count});
    f.casters.insert(f.casters.end(), groups[g].data, groups[g].data + 2 * groups[g].count);
  }
  // Full shadow leaves the sky's light only: the ratio of ambient to all light.
  f.shadowTint = glm::sqrt(f.ambient / glm::max(f.ambient + f.lightColor, glm::vec3(1e-4f)));

  for (const MeshRenderer* r : meshRenderers_) {
    const glm::mat4 model = r->transform().localToWorld();
    const Bounds& bounds =
        r->mesh ? r->mesh->bounds() : primitiveBounds_[static_cast<int>(r->primitive)];
    const Sphere sphere = WorldSphere(model, bounds);
    MeshDraw d;
    if (!frustum.Sees(sphere) || !NormalMatrix(model, d.normalMatrix)) {
      ++stats_.meshesCulled;
      continue;
    }
    const Material* material = r->material;
    d.model = model;
    d.color = r->color();
    d.source = r->mesh ? MeshSource::Asset : MeshSource::Primitive;
    d.asset = r->mesh;
    d.primitive = static_cast<int>(r->primitive);
    d.doubleSided = material && material->doubleSided;
    QueueDraw(f, d, material, sphere);
  }

  for (const DynamicMesh* m : dynamicMeshes_) {
    if (m->triangles().empty()) continue;
    const glm::mat4 model = m->transform().localToWorld();
    const Sphere sphere = WorldSphere(model, m->bounds());
    MeshDraw d;
    if (!frustum.Sees(sphere) || !NormalMatrix(model, d.normalMatrix)) {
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

  // Near to far, so a software rasteriser's depth test spares hidden pixels their shading;
  // transparent surfaces far to near, so each blends over what is behind it.
  std::sort(f.opaque.begin(), f.opaque.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.depth < b.depth; });
  std::sort(f.transparent.begin(), f.transparent.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });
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
      const glm::mat4 model = line->worldSpace ? glm::mat4(1.0f) : line->transform().localToWorld();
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
  // any run, marked by a u below zero that tells the shader not to sample.
  auto addList = [&](const DrawList& list, std::vector<SpriteBatch>& batches) {
    for (const Quad& quad : list.quads()) {
      const bool flat = quad.image == nullptr;
      if (batches.empty() || batches.back().firstQuad + batches.back().quadCount != quadCount() ||
          (!flat && batches.back().image && batches.back().image != quad.image)) {
        batches.push_back({quadCount(), 0, quad.image, false, false});
      } else if (!flat && !batches.back().image) {
        batches.back().image = quad.image;
      }
      for (const QuadVertex& v : quad.corners) {
        f.quadVertices.push_back(v);
        if (flat) f.quadVertices.back().uv = glm::vec2(-1.0f);
      }
      ++batches.back().quadCount;
    }
  };
  if (f.hasCamera) {
    for (const DrawList* list : worldLists_) addList(*list, f.worldBatches);
  }
  for (const DrawList* list : screenLists_) addList(*list, f.screenBatches);
}

void RenderSystem::Finish() {
  if (!context_ || !gl_) return;
  context_->MakeCurrent();
  gl_->Finish();
}

bool RenderSystem::ReadFrame(Image& out) {
  if (!context_ || !gl_) return false;
  context_->MakeCurrent();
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
