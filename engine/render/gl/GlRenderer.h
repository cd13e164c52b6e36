#pragma once

// The GL side of the renderer: programs, buffers, textures and the frame's render target.
// Every call needs the renderer's context current.

#include "engine/render/gl/GlApi.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/RenderContext.h"
#include "engine/render/DrawList.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/detail/FrameData.h"
#include "engine/render/detail/SkyRegion.h"
#include "engine/render/gl/ProgramBinaries.h"

namespace engine::detail {

struct GpuVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
};

// Vertex and index buffers that grow and are then rewritten in place.
struct GpuMesh {
  GLuint vao = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLsizei indexCount = 0;
  size_t vertexCapacity = 0;  // bytes
  size_t indexCapacity = 0;   // bytes
};

class GlRenderer {
 public:
  GlRenderer() = default;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // `programFile`: where linked programs are kept between runs (empty: compiled every time).
  bool Init(GraphicsApi api, const std::filesystem::path& programFile, std::string& error);
  // Frees every GL object; the renderer can be initialised again afterwards.
  void Release();

  // Frees what was uploaded for a dynamic mesh that is gone, or a merged mesh emptied.
  void Forget(const DynamicMesh* mesh);
  void Forget(const MergedMesh* mesh);
  // Writes a merged mesh's arrays into its buffers (grown when they do not fit).
  void UploadMerged(const MergedMesh* mesh, std::span<const MergedVertex> vertices,
                    std::span<const uint32_t> indices);

  // Draws a frame into the default framebuffer. The scene goes there directly at a scale
  // of 1 without multisampling; otherwise it is drawn into the renderer's own buffers at
  // `scale` of the frame's size per axis and stretched over the window. The screen lists
  // are always drawn at full size, last.
  void Draw(const FrameData& frame, int samples, float scale, Log& log,
            RenderSystem::FrameStats& stats);
  // The default framebuffer as the last frame left it (before it is presented), rows from
  // the top.
  bool ReadPixels(Image& out);
  bool hasFrame() const { return hasFrame_; }
  // Whether the window's depth buffer keeps a frame's values for the next one (the context's
  // keepsDepth): then it need not be cleared every frame.
  void SetWindowKeepsDepth(bool keeps) { windowKeepsDepth_ = keeps; }
  // Whether a run on this driver, with these shaders, found a lower render scale slower
  // than full scale in a window of `size` (kept with the programs), and noting that it did.
  bool LowerScaleWasSlower(glm::ivec2 size) const;
  void NoteLowerScaleSlower(glm::ivec2 size);
  void Finish() { glFinish(); }

 private:
  // Uniforms every program has: sky and fog.
  struct SharedUniforms {
    GLint skyTop = -1, skyBottom = -1, fog = -1, fogColor = -1, cameraPos = -1;
  };
  // Two variants each of the mesh and quad programs, without and with a texture: a software
  // rasteriser samples even in a branch not taken.
  struct MeshProgram {
    GLuint id = 0;
    SharedUniforms shared;
    GLint viewProjection = -1, model = -1, normalMatrix = -1, color = -1, texture = -1, lit = -1,
          doubleSided = -1, toLight = -1, lightColor = -1, ambient = -1;
  };
  struct SkyProgram {
    GLuint id = 0;
    SharedUniforms shared;
  };
  struct StretchProgram {
    GLuint id = 0;
    GLint extent = -1, scene = -1;
  };
  struct QuadProgram {
    GLuint id = 0;
    SharedUniforms shared;
    GLint viewProjection = -1, texture = -1;
  };
  struct AssetMesh {
    GpuMesh gpu;
    uint64_t version = 0;
    std::weak_ptr<const void> life;
    bool valid = false;
  };
  struct DynamicEntry {
    GpuMesh gpu;
    uint64_t version = 0;
    bool valid = false;
  };
  struct TextureEntry {
    GLuint id = 0;
    uint64_t version = 0;
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    uint64_t lastUsed = 0;
  };

  bool BuildStretch(std::string& error);
  const void* MaskPixels(std::span<const uint8_t> coverage);
  bool UploadPatches(const Image& image, bool repeat);
  bool EnsureTargets(glm::ivec2 size, int samples);
  void ReleaseTargets();
  bool BuildPrograms(std::string& error);
  // Uses the program and sets its sky and fog uniforms.
  void SetShared(GLuint program, const SharedUniforms& u, const FrameData& frame, bool fog);
  void SetMeshFrame(const FrameData& frame);
  const GpuMesh* Resolve(const MeshDraw& draw, Log& log);
  void UploadMesh(GpuMesh& gpu, const std::vector<GpuVertex>& vertices,
                  const std::vector<uint32_t>& indices, bool dynamic);
  void ReleaseMesh(GpuMesh& gpu);
  // Interleaves mesh arrays into the staging buffers (normals computed when missing).
  void StageMesh(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
                 std::span<const glm::vec2> uvs, std::span<const int32_t> triangles);
  GLuint TextureFor(const Image* image, bool repeat);
  void EvictTextures();
  void DrawMeshes(const std::vector<MeshDraw>& draws, Log& log, RenderSystem::FrameStats& stats);
  void DrawSky(const FrameData& frame, glm::ivec2 scene, RenderSystem::FrameStats& stats);
  void DrawShadows(const FrameData& frame, RenderSystem::FrameStats& stats);
  void UploadQuads(const FrameData& frame);
  void DrawBatches(std::span<const SpriteBatch> batches, const FrameData& frame,
                   const glm::mat4& viewProjection, bool world, RenderSystem::FrameStats& stats);

  GraphicsApi api_ = GraphicsApi::OpenGL33;
  bool ready_ = false;
  ProgramBinaries binaries_;
  MeshProgram meshes_[2];  // by whether textured
  SkyProgram sky_;
  StretchProgram stretch_;
  QuadProgram quads_[2][2];  // by whether fogged (world quads), then whether textured
  GLuint emptyVao_ = 0;
  GLuint white_ = 0;

  GpuMesh primitives_[kDetailLevels][kPrimitiveTypeCount];  // by level of detail
  std::unordered_map<const Mesh*, AssetMesh> assetMeshes_;
  std::unordered_map<const DynamicMesh*, DynamicEntry> dynamicMeshes_;
  std::unordered_map<const MergedMesh*, GpuMesh> mergedMeshes_;
  std::unordered_map<const Image*, TextureEntry> textures_;
  std::vector<const Image*> evicted_;
  std::vector<uint8_t> stagedMask_;  // a coverage mask as luminance and alpha (WebGL)
  uint64_t frame_ = 0;

  // The quad stream: one buffer rewritten each frame, indices for as many quads as seen.
  GLuint quadVao_ = 0;
  GLuint quadVertexBuffer_ = 0;
  GLuint quadIndexBuffer_ = 0;
  size_t quadVertexCapacity_ = 0;  // bytes
  size_t quadIndexCapacity_ = 0;   // quads

  // The sky's rectangles: found each frame, two triangles each in one buffer.
  SkyRegion skyRegion_;
  std::vector<PixelRect> skyRects_;
  std::vector<glm::vec2> skyCorners_;
  GLuint skyVao_ = 0;
  GLuint skyBuffer_ = 0;
  size_t skyCapacity_ = 0;  // bytes

  // The window's depth left uncleared between frames where it keeps its values and has bits
  // to spare. A frame with a sky writes every pixel's depth (the sky its far end), all within
  // one half of the depth range; the next frame draws in the other half, turned so that it is
  // nearer than all of the first, and needs no clear. Clearing a whole depth buffer is a
  // large share of a frame on a software rasteriser, and only there is it left uncleared.
  bool windowKeepsDepth_ = false;
  bool softwareRasteriser_ = false;  // where a clear costs (see Init)
  int windowDepthBits_ = 0;
  int depthHalf_ = -1;  // the half the last frame left everywhere: 0 [0, 0.5], 1 [0.5, 1]
  glm::ivec4 depthArea_{0};  // over which pixels (origin, size)
  // This frame's depth tests, by its half.
  GLenum depthLess_ = GL_LESS;
  GLenum depthLessEqual_ = GL_LEQUAL;
  float depthTowardCamera_ = -1.0f;  // the sign of a polygon offset towards the camera

  // Scratch for uploads, kept between frames.
  std::vector<GpuVertex> stagedVertices_;
  std::vector<uint32_t> stagedIndices_;
  std::vector<glm::vec3> stagedNormals_;

  // The scene at a reduced scale: colour and depth about the scene's size, of which the
  // frame uses the lower-left part; made when a lower scale is first drawn and freed when
  // the scene is back at full scale. Multisampled scenes are drawn into the multisampled
  // pair and resolved into the first.
  glm::ivec2 targetSize_{0, 0};
  int targetSamples_ = 0;
  GLuint frameFramebuffer_ = 0;
  GLuint frameColor_ = 0;  // a texture, sampled when stretched over the window
  GLuint frameDepth_ = 0;
  GLuint msaaFramebuffer_ = 0;
  GLuint msaaColor_ = 0;
  GLuint msaaDepth_ = 0;
  glm::ivec2 frameSize_{0, 0};  // of the last frame, in window pixels
  bool hasFrame_ = false;
};

}  // namespace engine::detail
