#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/System.h"
#include "engine/platform/RenderContext.h"
#include "engine/render/DrawList.h"
#include "engine/render/DynamicResolution.h"
#include "engine/render/Mesh.h"

namespace engine {

class Engine;
class Camera;
class DirectionalLight;
class MeshRenderer;
class DynamicMesh;
class LineRenderer;
class ParticleEmitter;

namespace detail {
struct FrameData;
struct MergedVertex;
class GlRenderer;
}  // namespace detail

// Draws the scene through the active camera, then the world draw lists, then the screen
// draw lists. Without a context (headless runs) it keeps track of what to draw and draws
// nothing; the components and the camera projection work all the same.
//
// Each frame: the sky over the whole picture, opaque meshes over it (near to far; what the
// fog hides entirely is left out; those that have stood still a while are merged with
// their neighbours into one mesh per cell of space, built again only when the cell's still
// meshes change; round shapes small on the screen with fewer segments), the soft blob shadows of the casters nearest the camera (a decal on the
// surface below each), then alpha-blended transparent meshes (far to near), lines,
// particles and world lists with depth testing, and last the screen lists in pixels
// (origin bottom-left, no depth). The scene may be drawn at a reduced scale and stretched
// over the window (see SetRenderScale); the screen lists are always drawn at full size.
// Steady-state frames allocate nothing: the per-frame lists keep their capacity and the
// GPU buffers are rewritten in place.
class RenderSystem : public System {
 public:
  explicit RenderSystem(Engine& engine);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // Makes `context` current and creates the GL resources in it. Returns false, with the
  // reason in the log and in lastError(), when the context cannot run the renderer. The
  // context tells the renderer when it goes away; DetachContext lets go of it sooner.
  bool AttachContext(RenderContext& context);
  void DetachContext();
  // Where the linked shader programs are kept between runs, so that a start loads them
  // instead of compiling (empty, the default: compiled at every attach). Set before
  // AttachContext.
  void SetProgramFile(std::filesystem::path file) { programFile_ = std::move(file); }
  bool hasContext() const { return context_ != nullptr; }
  const std::string& lastError() const { return lastError_; }

  // Samples per pixel of the opaque geometry: 1 for none (the default), up to what GL
  // offers. Worth it on a GPU and for still pictures; a software rasteriser pays about
  // twice the frame time for 4.
  void SetMultisampling(int samples) { samples_ = samples < 1 ? 1 : samples; }

  // The scene's share of the window's size per axis: fixed, or picked each frame to keep
  // frames within a budget (the default). At a scale of 1 the scene is drawn straight into
  // the window.
  void SetRenderScale(const RenderScaleSettings& settings) { resolution_.Configure(settings); }
  // The scale the next frame is drawn at.
  float renderScale() const { return resolution_.scale(); }

  void Render() override;

  // Draw lists are drawn every frame, in the order added, until removed; the producer owns
  // them and may refill them between frames. Images are uploaded when first seen and
  // again when their version changes. Adding a list twice keeps one entry.
  void AddScreenList(const DrawList* list);
  void RemoveScreenList(const DrawList* list);
  void AddWorldList(const DrawList* list);
  void RemoveWorldList(const DrawList* list);

  // The last rendered frame, RGBA8 with rows from the top; false before the first frame.
  bool ReadFrame(Image& out);
  // Writes the last rendered frame as an upright, opaque PNG.
  bool SaveScreenshot(const std::filesystem::path& file);
  uint64_t framesRendered() const { return framesRendered_; }
  // Waits until GL has finished drawing what was submitted (timing in benchmarks: a software
  // rasteriser otherwise draws later, at the next swap or read-back).
  void Finish();

  // The camera the frame is drawn through: the first enabled one flagged main, else the
  // first enabled one; null when there is none.
  Camera* activeCamera() const;
  DirectionalLight* activeLight() const { return lights_.empty() ? nullptr : lights_.front(); }

  struct FrameStats {
    int meshesDrawn = 0;
    int meshesCulled = 0;
    int triangles = 0;
    int quads = 0;  // lines, particles and draw lists
    int drawCalls = 0;
    int shadows = 0;
    int64_t scenePixels = 0;  // the scene's pixels (at the render scale)
    int64_t skyPixels = 0;    // of those, the ones the sky was drawn into
    bool depthKept = false;   // the depth buffer was not cleared: the last frame's was used
  };
  const FrameStats& lastFrameStats() const { return stats_; }

  // The components call these as they are enabled and disabled.
  void Register(Camera& camera);
  void Unregister(Camera& camera);
  void Register(DirectionalLight& light);
  void Unregister(DirectionalLight& light);
  void Register(MeshRenderer& renderer);
  void Unregister(MeshRenderer& renderer);
  void Register(DynamicMesh& mesh);
  void Unregister(DynamicMesh& mesh);
  void Register(LineRenderer& line);
  void Unregister(LineRenderer& line);
  void Register(ParticleEmitter& emitter);
  void Unregister(ParticleEmitter& emitter);

 private:
  class ContextWatch;

  struct Batch;

  void BuildFrame();
  void AddMeshDraws();
  // Merges the batch's members at a level of detail and uploads the result.
  void BuildBatch(Batch& batch, int detail);
  void AddShadows();
  void AddSprites();
  void ContextLost();

  Engine& engine_;
  RenderContext* context_ = nullptr;
  std::unique_ptr<ContextWatch> watch_;
  std::unique_ptr<detail::GlRenderer> gl_;
  std::unique_ptr<detail::FrameData> frame_;
  std::string lastError_;
  std::filesystem::path programFile_;
  int samples_ = 1;
  uint64_t framesRendered_ = 0;
  FrameStats stats_;

  std::vector<Camera*> cameras_;
  std::vector<DirectionalLight*> lights_;
  std::vector<MeshRenderer*> meshRenderers_;
  std::vector<DynamicMesh*> dynamicMeshes_;
  std::vector<LineRenderer*> lines_;
  std::vector<ParticleEmitter*> emitters_;
  std::vector<const DrawList*> screenLists_;
  std::vector<const DrawList*> worldLists_;
  // Dynamic meshes gone since the last frame, whose GPU buffers are freed at the next one.
  std::vector<const DynamicMesh*> released_;

  struct CasterCandidate {
    const MeshRenderer* renderer = nullptr;
    glm::vec3 center{0.0f};
    float radius = 0.0f;
    float distance = 0.0f;  // from the camera
  };
  std::vector<CasterCandidate> casterCandidates_;
  // Opaque meshes in view that shadows may fall on: boxes in world space.
  struct Receiver {
    const MeshRenderer* renderer = nullptr;
    glm::vec3 center{0.0f};
    glm::vec3 axes[3];    // unit
    glm::vec3 halfSize{0.0f};
    float radius = 0.0f;  // of the sphere round the box
  };
  std::vector<Receiver> receivers_;

  // Still meshes merged by cell of space, lit or not and one- or two-sided.
  std::vector<std::unique_ptr<Batch>> batches_;
  std::unordered_map<uint64_t, size_t> batchByKey_;  // index into batches_
  uint64_t lastStillId_ = 0;
  MeshData primitiveData_[kDetailLevels][kPrimitiveTypeCount];  // the shapes, for merging
  // Scratch for building merged meshes, kept between builds.
  std::vector<detail::MergedVertex> mergedVertices_;
  std::vector<uint32_t> mergedIndices_;
  std::vector<glm::vec3> scratchNormals_;
  // A cell's closed shapes while it is built, and which of them hold each vertex of a member.
  struct Solid {
    const MeshRenderer* renderer;
    glm::mat4 toLocal;
    glm::vec3 center;
    float radius;
    int segments;
  };
  std::vector<Solid> solids_;
  std::vector<uint64_t> insideOf_;

  DynamicResolution resolution_;
  glm::ivec2 trialWindow_{0, 0};  // the window size the trial's note was looked up for
  bool slowerNoted_ = false;      // this run's slower try is kept for the next runs
  std::chrono::steady_clock::time_point lastFrameStart_{};

  Bounds primitiveBounds_[kPrimitiveTypeCount];
  Image flake_;  // the default particle: a soft round spot
  Image blob_;   // the shadow decal: a soft spot, premultiplied white
};

}  // namespace engine
