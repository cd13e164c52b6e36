/*
 * Draws one frame at a time through OpenGL: sky, opaque meshes, shadow decals, transparent meshes
 * and world quads go into the scene, then the screen quads go over it at window resolution. Init
 * builds the programs and fixed buffers and must succeed before Draw does anything; textures and
 * the buffers of asset and dynamic meshes follow on first use and are refreshed when their version
 * changes, while merged meshes must be handed in beforehand. At full scale without multisampling
 * the scene goes straight into the window, otherwise into offscreen buffers that are then
 * stretched over it. Draw picks the depth range and the matching comparisons, which the passes
 * read from shared members. The GL context must be current for this work, and the staging arrays
 * are shared, so each staged mesh is uploaded before the next is staged.
 */
#include "engine/render/gl/GlRenderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/core/Fnv1a.h"
#include "engine/core/SceneObject.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/gl/GlShaders.h"

namespace engine::detail {

namespace {

// Textures unused for this many frames are freed (images whose producer let them go).
constexpr uint64_t kTextureIdleFrames = 120;
// Frames between two sweeps over the texture table. With the idle limit above, a texture last used
// in frame 59 goes in frame 180, one last used in frame 60 not before frame 240.
constexpr uint64_t kEvictionInterval = 60;

// A depth buffer is left uncleared between frames only with this many bits or more: each
// frame then has one bit fewer, still far more than the 24 of a scene drawn offscreen.
constexpr int kKeptDepthBits = 32;

// Offscreen buffers are sized to the scene rounded up to this many pixels per axis, so
// small changes of scale reuse them.
constexpr int kTargetStep = 64;

// Integer division drops the remainder on each axis: with a step of 64, 64 stays 64 and 65 becomes
// 128. Meant for positive sizes.
glm::ivec2 RoundUp(glm::ivec2 size, int step) {
  return (size + (step - 1)) / step * step;
}

// While a buffer is bound, GL reads its pointer arguments as byte offsets into that buffer, so
// offsets travel as pointers.
const void* ByteOffset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// The calls record the buffer bound to GL_ARRAY_BUFFER into the bound vertex array, so both must
// be bound first. Location 3, the colour, is left without an array: DrawMeshes gives it one
// constant value per draw.
void SetMeshAttributes() {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                        ByteOffset(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                        ByteOffset(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GpuVertex),
                        ByteOffset(offsetof(GpuVertex, uv)));
}

// Merged meshes: position, normal and colour (at the colour's own location; no uv).
void SetMergedAttributes() {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MergedVertex),
                        ByteOffset(offsetof(MergedVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MergedVertex),
                        ByteOffset(offsetof(MergedVertex, normal)));
  // With an array enabled at this location the colour comes from each vertex, so DrawMeshes sets
  // no constant for a merged mesh.
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(MergedVertex),
                        ByteOffset(offsetof(MergedVertex, color)));
}

// Needs the quad vertex array and its buffer bound, like the mesh layouts. The locations mean
// something else here: 1 is the uv and 2 the colour.
void SetQuadAttributes() {
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        ByteOffset(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        ByteOffset(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        ByteOffset(offsetof(QuadVertex, color)));
}

// Grows a buffer to fit `bytes` (doubling for buffers rewritten often), then writes it.
// A rewrite that fits goes into the storage there is: orphaning it instead would have the
// driver allocate new storage for every frame.
void WriteBuffer(GLenum target, size_t& capacity, size_t bytes, const void* data, bool dynamic) {
  const GLenum usage = dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  // Data written once gets storage of exactly its size, replaced as a whole if it is written
  // again.
  if (!dynamic) {
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    capacity = bytes;
    return;
  }
  if (bytes > capacity) {
    // From a capacity of 1000 bytes, a write of 1200 grows to 2000 and one of 5000 to 5000.
    // Doubling keeps a slowly growing buffer from being reallocated at each small step.
    capacity = std::max(bytes, capacity * 2);
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, usage);
  }
  // Bytes past this write keep older data, so a draw must go by the count of the latest write and
  // not by the capacity.
  if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// GL ES (and WebGL) take the range in floats only.
void DepthRange(GraphicsApi api, float nearEnd, float farEnd) {
#if defined(__EMSCRIPTEN__)
  (void)api;
  glDepthRangef(nearEnd, farEnd);
#else
  if (api == GraphicsApi::OpenGLES30) {
    glDepthRangef(nearEnd, farEnd);
  } else {
    // A desktop 3.3 core context need not offer the float form, so it gets the one that takes
    // doubles.
    glDepthRange(nearEnd, farEnd);
  }
#endif
}

// Looks up the uniforms that SetShared writes. A program that lacks one gets location -1, which GL
// ignores on writing, so the same set serves mesh, quad and sky programs.
void SharedLocations(GLuint program, auto& u) {
  u.skyTop = glGetUniformLocation(program, "uSkyTop");
  u.skyBottom = glGetUniformLocation(program, "uSkyBottom");
  u.fog = glGetUniformLocation(program, "uFog");
  u.fogColor = glGetUniformLocation(program, "uFogColor");
  u.cameraPos = glGetUniformLocation(program, "uCameraPos");
}

// The driver and its version, and the shader sources: what a kept program was built from.
uint64_t ProgramKey(GraphicsApi api) {
  uint64_t hash = ShaderSourceFingerprint(api);
  for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    // The inner call hashes the text, the outer one a separator byte. Without it "ab" followed by
    // "c" would feed the same bytes as "a" followed by "bc". A null string from the driver counts
    // as empty.
    hash = Fnv1a("\xff", Fnv1a(text ? text : "", hash));
  }
  return hash;
}

}  // namespace

// Builds the mesh, quad and sky programs, stopping at the first failure with the reason in
// `error`. Programs made before the failure stay in their members for Init to release. binaries_
// must already be set, since each build is handed it.
bool GlRenderer::BuildPrograms(std::string& error) {
  const char* variants[2] = {"", "#define TEXTURED\n"};
  for (int textured = 0; textured < 2; ++textured) {
    MeshProgram& m = meshes_[textured];
    m.id = BuildProgram(api_, "mesh", variants[textured], kMeshVertexShader, kMeshFragmentShader,
                        error, &binaries_);
    if (!m.id) return false;
    m.viewProjection = glGetUniformLocation(m.id, "uViewProjection");
    m.model = glGetUniformLocation(m.id, "uModel");
    m.normalMatrix = glGetUniformLocation(m.id, "uNormalMatrix");
    m.color = glGetUniformLocation(m.id, "uColor");
    m.texture = glGetUniformLocation(m.id, "uTexture");
    m.lit = glGetUniformLocation(m.id, "uLit");
    m.doubleSided = glGetUniformLocation(m.id, "uDoubleSided");
    m.toLight = glGetUniformLocation(m.id, "uToLight");
    m.lightColor = glGetUniformLocation(m.id, "uLightColor");
    m.ambient = glGetUniformLocation(m.id, "uAmbient");
    SharedLocations(m.id, m.shared);
    // glUniform writes into the program in use, and the value stays with that program. The sampler
    // is therefore tied to texture unit 0 once, here, and Draw selects that unit each frame.
    glUseProgram(m.id);
    glUniform1i(m.texture, 0);

    for (int fog = 0; fog < 2; ++fog) {
      const std::string defines = std::string(variants[textured]) + (fog ? "#define FOG\n" : "");
      // First index fog, second texture: DrawBatches picks a row for the whole pass and then a
      // column for each batch.
      QuadProgram& q = quads_[fog][textured];
      q.id = BuildProgram(api_, "quad", defines.c_str(), kQuadVertexShader, kQuadFragmentShader,
                          error, &binaries_);
      if (!q.id) return false;
      q.viewProjection = glGetUniformLocation(q.id, "uViewProjection");
      q.texture = glGetUniformLocation(q.id, "uTexture");
      SharedLocations(q.id, q.shared);
      glUseProgram(q.id);
      glUniform1i(q.texture, 0);
    }
  }

  sky_.id =
      BuildProgram(api_, "sky", "", kSkyVertexShader, kSkyFragmentShader, error, &binaries_);
  if (!sky_.id) return false;
  SharedLocations(sky_.id, sky_.shared);
  glUseProgram(0);
  // The stretch waits for the first frame drawn at a lower scale (EnsureTargets): a run
  // that never leaves full scale never compiles it.
  return true;
}

// Does nothing once the program exists, so EnsureTargets can call it each time. After a failure
// the id stays 0 and the next call tries again.
bool GlRenderer::BuildStretch(std::string& error) {
  if (stretch_.id) return true;
  stretch_.id = BuildProgram(api_, "stretch", "", kStretchVertexShader, kStretchFragmentShader,
                             error, &binaries_);
  if (!stretch_.id) return false;
  // Init saved the kept programs before this one existed, so they are saved again.
  binaries_.Save();
  stretch_.extent = glGetUniformLocation(stretch_.id, "uExtent");
  stretch_.scene = glGetUniformLocation(stretch_.id, "uScene");
  glUseProgram(stretch_.id);
  glUniform1i(stretch_.scene, 0);
  glUseProgram(0);
  return true;
}

namespace {

// The note of a slower lower scale, among the kept programs: a name no program has.
std::string SlowerScaleNote(glm::ivec2 size) {
  // A window of 720 by 1280 gives "lower scale slower at 720x1280", so each window size has a note
  // of its own.
  return "lower scale slower at " + std::to_string(size.x) + "x" + std::to_string(size.y);
}

}  // namespace

bool GlRenderer::LowerScaleWasSlower(glm::ivec2 size) const {
  // The note is stored without data: finding it at all is the answer.
  return binaries_.Find(SlowerScaleNote(size)) != nullptr;
}

void GlRenderer::NoteLowerScaleSlower(glm::ivec2 size) {
  // A size already noted returns here, which spares saving the file again.
  if (LowerScaleWasSlower(size)) return;
  binaries_.Put(SlowerScaleNote(size), {});
  binaries_.Save();
}

// Sets up everything Draw needs besides textures and the meshes of the game. On failure it frees
// what was made and returns false with the reason in `error`, leaving a renderer on which Draw
// does nothing.
bool GlRenderer::Init(GraphicsApi api, const std::filesystem::path& programFile,
                      std::string& error) {
  // Init may run on a renderer already in use: the old objects must go first, or the glGen calls
  // below would overwrite their names and leak them.
  Release();
  api_ = api;
  // Must come before BuildPrograms, which passes it to each build. Without a file the key is 0 and
  // the driver is not asked for its strings.
  binaries_ = ProgramBinaries(programFile, programFile.empty() ? 0 : ProgramKey(api));
  if (!BuildPrograms(error)) {
    Release();
    return false;
  }
  binaries_.Save();

  // A core profile refuses to draw without a vertex array bound. The stretch takes no vertex
  // attributes, so it draws with this empty one.
  glGenVertexArrays(1, &emptyVao_);

  const uint8_t white[4] = {255, 255, 255, 255};
  // What TextureFor returns when an image is missing or unusable. White is neutral where a texture
  // colour is multiplied with another.
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  for (int level = 0; level < kDetailLevels; ++level) {
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
      // Each primitive is built once per detail level. StageMesh overwrites the shared staging
      // arrays, so the upload has to follow before the next round.
      const MeshData data = BuildPrimitive(static_cast<PrimitiveType>(i), kDetailSegments[level]);
      StageMesh(data.positions, data.normals, data.uvs, data.triangles);
      UploadMesh(primitives_[level][i], stagedVertices_, stagedIndices_, false);
    }
  }

  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &skyBuffer_);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
  glEnableVertexAttribArray(0);
  // Two floats per corner, already in device coordinates. The buffer has no storage yet: DrawSky
  // allocates it on its first write.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  glBindVertexArray(0);

  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVertexBuffer_);
  glGenBuffers(1, &quadIndexBuffer_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVertexBuffer_);
  SetQuadAttributes();
  // The index buffer binding belongs to the vertex array, so it is made while quadVao_ is bound.
  // Later passes get both back by binding the vertex array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
  glBindVertexArray(0);

  // The bits of the window's depth: halving its range (depthHalf_) must not cost a picture
  // precision it shows.
  GLint depthBits = 0;
#if !defined(__EMSCRIPTEN__)  // a canvas never keeps its depth
  // GL_DEPTH names an attachment of the default framebuffer only, so that one has to be bound for
  // the query.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH,
                                        GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
#endif
  // Stays 0 in the browser, which is below kKeptDepthBits, so there Draw clears depth each frame.
  windowDepthBits_ = depthBits;
  // Only a software rasteriser pays for a depth clear (GPUs clear depth nearly for free), and
  // a window's depth after a swap is kept by this one but not promised by every driver.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString may return null, which a string_view cannot be built from; an empty name counts as
  // hardware.
  const std::string_view rendererName = renderer ? renderer : "";
  softwareRasteriser_ = rendererName.find("llvmpipe") != std::string_view::npos ||
                        rendererName.find("softpipe") != std::string_view::npos;

  // Set last: Draw returns at once until the whole setup has succeeded.
  ready_ = true;
  return true;
}

// Frees the GL objects and zeroes their names, so it can run twice or on a setup that failed
// halfway. When nothing has been made it makes no GL call at all.
void GlRenderer::Release() {
  ReleaseTargets();
  for (GLuint* program : {&meshes_[0].id, &meshes_[1].id, &sky_.id, &stretch_.id, &quads_[0][0].id,
                          &quads_[0][1].id, &quads_[1][0].id, &quads_[1][1].id}) {
    if (*program) glDeleteProgram(*program);
    *program = 0;
  }
  for (auto& level : primitives_)
    for (GpuMesh& gpu : level) ReleaseMesh(gpu);
  for (auto& [mesh, entry] : assetMeshes_) ReleaseMesh(entry.gpu);
  assetMeshes_.clear();
  for (auto& [mesh, entry] : dynamicMeshes_) ReleaseMesh(entry.gpu);
  dynamicMeshes_.clear();
  for (auto& [mesh, gpu] : mergedMeshes_) ReleaseMesh(gpu);
  mergedMeshes_.clear();
  for (auto& [image, entry] : textures_) glDeleteTextures(1, &entry.id);
  textures_.clear();
  if (white_) glDeleteTextures(1, &white_);
  white_ = 0;
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  emptyVao_ = 0;
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (skyBuffer_) glDeleteBuffers(1, &skyBuffer_);
  skyVao_ = skyBuffer_ = 0;
  // The capacity must go with its buffer. If it stayed, WriteBuffer would take the next buffer for
  // large enough and write into one without storage.
  skyCapacity_ = 0;
  if (quadVao_) glDeleteVertexArrays(1, &quadVao_);
  if (quadVertexBuffer_) glDeleteBuffers(1, &quadVertexBuffer_);
  if (quadIndexBuffer_) glDeleteBuffers(1, &quadIndexBuffer_);
  quadVao_ = quadVertexBuffer_ = quadIndexBuffer_ = 0;
  // The first of these counts bytes, the second counts quads.
  quadVertexCapacity_ = quadIndexCapacity_ = 0;
  // ReadPixels refuses until another frame has been drawn.
  hasFrame_ = false;
  ready_ = false;
}

// The table is keyed by address, and Resolve compares only the version of a dynamic mesh. The
// entry must therefore go when its mesh does, or a later mesh at that address with an equal
// version would be drawn from the old buffers. An unknown mesh is ignored.
void GlRenderer::Forget(const DynamicMesh* mesh) {
  auto it = dynamicMeshes_.find(mesh);
  if (it == dynamicMeshes_.end()) return;
  ReleaseMesh(it->second.gpu);
  dynamicMeshes_.erase(it);
}

// After this a draw that still names the mesh is skipped, because Resolve finds no entry, until
// UploadMerged is called for it again.
void GlRenderer::Forget(const MergedMesh* mesh) {
  auto it = mergedMeshes_.find(mesh);
  if (it == mergedMeshes_.end()) return;
  ReleaseMesh(it->second);
  mergedMeshes_.erase(it);
}

// Makes or rewrites the buffers kept under `mesh`, whose address serves as the key and is not read
// through. Indices count from the start of `vertices`. An empty index list gives a count of 0,
// which DrawMeshes skips.
void GlRenderer::UploadMerged(const MergedMesh* mesh, std::span<const MergedVertex> vertices,
                              std::span<const uint32_t> indices) {
  GpuMesh& gpu = mergedMeshes_[mesh];
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    SetMergedAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  }
  glBindVertexArray(gpu.vao);
  // Binding the vertex array restores the index buffer but not GL_ARRAY_BUFFER, which is not part
  // of it. Without this line a rewrite would go into whatever buffer was bound last.
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  // Marked as dynamic so that a new merge under the same address reuses the storage when it fits.
  WriteBuffer(GL_ARRAY_BUFFER, gpu.vertexCapacity, vertices.size_bytes(), vertices.data(), true);
  WriteBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexCapacity, indices.size_bytes(), indices.data(),
              true);
  gpu.indexCount = static_cast<GLsizei>(indices.size());
  glBindVertexArray(0);
}

// The reset also clears the capacities and the index count, so the same entry can be uploaded
// again from nothing.
void GlRenderer::ReleaseMesh(GpuMesh& gpu) {
  if (gpu.vao) glDeleteVertexArrays(1, &gpu.vao);
  if (gpu.vertexBuffer) glDeleteBuffers(1, &gpu.vertexBuffer);
  if (gpu.indexBuffer) glDeleteBuffers(1, &gpu.indexBuffer);
  gpu = {};
}

// Weaves separate arrays into the interleaved vertices and 32-bit indices that UploadMesh takes,
// leaving both in the staging members until the next call. Normals and uvs must each be empty or
// as long as the positions, since they are read by the same index; Resolve validates its meshes
// before coming here.
void GlRenderer::StageMesh(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
                           std::span<const glm::vec2> uvs, std::span<const int32_t> triangles) {
  // Missing normals are computed into a member, so the span pointed at it outlives this block.
  // Missing uvs become zero below.
  if (normals.empty()) {
    ComputeNormals(positions, triangles, stagedNormals_);
    normals = stagedNormals_;
  }
  stagedVertices_.resize(positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    stagedVertices_[i] = {positions[i], normals[i], uvs.empty() ? glm::vec2(0.0f) : uvs[i]};
  }
  // A negative index would wrap to a huge one, -1 to 4294967295, so the triangles have to be valid
  // before this conversion.
  stagedIndices_.resize(triangles.size());
  for (size_t i = 0; i < triangles.size(); ++i)
    stagedIndices_[i] = static_cast<uint32_t>(triangles[i]);
}

// Creates the vertex array and buffers on the first call and only rewrites their contents later.
// With `dynamic` the storage is kept when the data fits; otherwise it is allocated anew at the
// exact size.
void GlRenderer::UploadMesh(GpuMesh& gpu, const std::vector<GpuVertex>& vertices,
                            const std::vector<uint32_t>& indices, bool dynamic) {
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    SetMeshAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  }
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  WriteBuffer(GL_ARRAY_BUFFER, gpu.vertexCapacity, vertices.size() * sizeof(GpuVertex),
              vertices.data(), dynamic);
  WriteBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexCapacity, indices.size() * sizeof(uint32_t),
              indices.data(), dynamic);
  gpu.indexCount = static_cast<GLsizei>(indices.size());
  // Unbound so that a later index buffer binding cannot replace the one recorded in this mesh's
  // vertex array.
  glBindVertexArray(0);
}

// Finds the buffers for a draw, uploading them first if the mesh is new or has changed; null means
// the draw is skipped. The result points into the renderer's own tables, so it is for immediate
// use and not to be kept past a Forget or Release. An upload overwrites the staging arrays.
const GpuMesh* GlRenderer::Resolve(const MeshDraw& draw, Log& log) {
  switch (draw.source) {
    case MeshSource::Primitive:
      // Detail is clamped into the table, but the primitive is used as an index as it comes, so it
      // must be a valid PrimitiveType.
      return &primitives_[std::clamp(draw.detail, 0, kDetailLevels - 1)][draw.primitive];
    case MeshSource::Asset: {
      const Mesh& mesh = *draw.asset;
      AssetMesh& entry = assetMeshes_[&mesh];
      // A mesh made in code may be freed and another made at the same address.
      const bool sameMesh = !entry.life.expired() && entry.life.lock() == mesh.lifeToken().lock();
      if (entry.version != mesh.version() || !sameMesh) {
        // Recorded before the check, so a broken mesh is reported once per version and not in each
        // frame.
        entry.version = mesh.version();
        entry.life = mesh.lifeToken();
        const std::string problem = mesh.Validate();
        entry.valid = problem.empty();
        if (entry.valid) {
          StageMesh(mesh.positions, mesh.normals, mesh.uvs, mesh.triangles);
          UploadMesh(entry.gpu, stagedVertices_, stagedIndices_, false);
        } else {
          log.Error("Mesh {}: {}", mesh.path(), problem);
        }
      }
      // A mesh that fails the check keeps its earlier buffers but is not drawn from them; it comes
      // back when a later version passes.
      return entry.valid ? &entry.gpu : nullptr;
    }
    case MeshSource::Merged: {
      // Looked up without inserting: merged data arrives only through UploadMerged, and nothing
      // here could rebuild it.
      auto it = mergedMeshes_.find(draw.merged);
      return it == mergedMeshes_.end() ? nullptr : &it->second;
    }
    case MeshSource::Dynamic: {
      const DynamicMesh& mesh = *draw.dynamic;
      DynamicEntry& entry = dynamicMeshes_[&mesh];
      if (entry.version != mesh.version()) {
        entry.version = mesh.version();
        const std::string problem = ValidateMeshArrays(mesh.vertices().size(), mesh.triangles(),
                                                       mesh.normals().size(), mesh.uvs().size());
        entry.valid = problem.empty();
        if (entry.valid) {
          StageMesh(mesh.vertices(), mesh.normals(), mesh.uvs(), mesh.triangles());
          // Uploaded as dynamic, so a mesh that changes each frame keeps its storage while it
          // fits.
          UploadMesh(entry.gpu, stagedVertices_, stagedIndices_, true);
        } else {
          log.Warning("DynamicMesh {} not drawn: {}", mesh.object().Path(), problem);
        }
      }
      return entry.valid ? &entry.gpu : nullptr;
    }
  }
  return nullptr;
}

// Pixels of a coverage mask in the form the texture takes them: as they are, or (WebGL, which
// has no texture swizzle) as white luminance with the coverage for alpha.
const void* GlRenderer::MaskPixels(std::span<const uint8_t> coverage) {
#if defined(__EMSCRIPTEN__)
  // Two bytes per pixel: a coverage of 128 becomes 255, 128. The result lies in a shared member
  // and lasts until the next call.
  stagedMask_.resize(coverage.size() * 2);
  for (size_t i = 0; i < coverage.size(); ++i) {
    stagedMask_[2 * i] = 255;
    stagedMask_[2 * i + 1] = coverage[i];
  }
  return stagedMask_.data();
#else
  return coverage.data();
#endif
}

// Uploads the rectangles changed since the image's CPU copy went; false when one does not
// fit the image (the whole image is then made again).
bool GlRenderer::UploadPatches(const Image& image, bool repeat) {
  // Works on the texture bound by the caller, with rows unpacked without padding; TextureFor
  // arranges both.
  const bool mask = image.channels == 1;
  for (const ImagePatch& patch : image.patches) {
    // A patch of 3 by 2 pixels with four channels must hold 24 bytes. Negative sides count as 0
    // here, so they cannot turn into a huge unsigned size.
    const size_t bytes = static_cast<size_t>(std::max(patch.width, 0)) *
                         std::max(patch.height, 0) * static_cast<size_t>(image.channels);
    // Every patch is checked before the first upload, so a bad one leaves the texture untouched.
    // In an image 64 wide, a patch at x 60 with width 8 ends at 68 and fails.
    if (patch.x < 0 || patch.y < 0 || patch.width <= 0 || patch.height <= 0 ||
        patch.x + patch.width > image.width || patch.y + patch.height > image.height ||
        patch.pixels.size() != bytes)
      return false;
  }
#if defined(__EMSCRIPTEN__)
  const GLenum format = mask ? GL_LUMINANCE_ALPHA : GL_RGBA;
#else
  const GLenum format = mask ? GL_RED : GL_RGBA;
#endif
  for (const ImagePatch& patch : image.patches) {
    const void* pixels = mask ? MaskPixels(patch.pixels) : patch.pixels.data();
    glTexSubImage2D(GL_TEXTURE_2D, 0, patch.x, patch.y, patch.width, patch.height, format,
                    GL_UNSIGNED_BYTE, pixels);
  }
  // The smaller levels are derived from the full one; without this, distant surfaces would go on
  // showing the old pixels.
  if (repeat) glGenerateMipmap(GL_TEXTURE_2D);
  // The patches are used up. Left in place, they would be applied again with the next version.
  const_cast<Image&>(image).patches.clear();
  return true;
}

// Gives the texture for an image, uploading it when new or changed, and marks it as used in this
// frame. It tries the cheapest way first: the texture as it is, then the changed rectangles, then
// the whole image. Wrap mode and filters are set by a whole upload, so an image keeps those of the
// `repeat` passed then.
GLuint GlRenderer::TextureFor(const Image* image, bool repeat) {
  if (!image) return white_;
  // The formats below cover one channel, a coverage mask, and four, a colour picture.
  if (image->channels != 1 && image->channels != 4) return white_;
  if (image->width <= 0 || image->height <= 0) return white_;

  auto found = textures_.find(image);
  if (found != textures_.end()) {
    TextureEntry& entry = found->second;
    entry.lastUsed = frame_;
    const bool sameShape = entry.width == image->width && entry.height == image->height &&
                           entry.channels == image->channels;
    // An image drawn from its texture alone has no CPU copy to compare.
    const bool sameData = image->remake || entry.data == image->pixels.data();
    // The usual path: no GL call at all for an unchanged image.
    if (sameShape && sameData && entry.version == image->version) return entry.id;
    // Patches are taken when the image holds no pixels of its own; otherwise its full copy is
    // uploaded below.
    if (sameShape && image->pixels.empty() && !image->patches.empty()) {
      glBindTexture(GL_TEXTURE_2D, entry.id);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      if (UploadPatches(*image, repeat)) {
        entry.version = image->version;
        return entry.id;
      }
      // A rectangle that does not fit: the whole image is made again below.
      const_cast<Image&>(*image).patches.clear();
    }
  }

  EnsurePixels(*image);
  // An image file may turn out a coverage mask once decoded.
  const bool mask = image->channels == 1;
  // The cast comes first, so the product is formed in size_t and a large picture does not overflow
  // an int.
  const size_t bytes = static_cast<size_t>(image->width) * image->height *
                       static_cast<size_t>(image->channels);
  // GL would read past the end of an array that is too short. Returning before the lookup below
  // also means no entry is made for such an image.
  if (image->pixels.size() != bytes) return white_;

  TextureEntry& entry = textures_[image];
  entry.lastUsed = frame_;
  if (!entry.id) glGenTextures(1, &entry.id);
  glBindTexture(GL_TEXTURE_2D, entry.id);
  // GL otherwise expects rows padded to four bytes: a mask 5 pixels wide would be read at 8 bytes
  // a row and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A change of size or channels needs new storage. Otherwise the pixels are written into the
  // storage the texture has.
  const bool resized = entry.width != image->width || entry.height != image->height ||
                       entry.channels != image->channels;
#if defined(__EMSCRIPTEN__)
  const void* pixels = mask ? MaskPixels(image->pixels) : image->pixels.data();
  const GLenum format = mask ? GL_LUMINANCE_ALPHA : GL_RGBA;
  const GLint internalFormat = mask ? GL_LUMINANCE_ALPHA : GL_RGBA8;
  if (resized) {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, image->width, image->height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height, format, GL_UNSIGNED_BYTE,
                    pixels);
  }
#else
  const GLenum format = mask ? GL_RED : GL_RGBA;
  if (!resized) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image->width, image->height, format, GL_UNSIGNED_BYTE,
                    image->pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, mask ? GL_R8 : GL_RGBA8, image->width, image->height, 0, format,
                 GL_UNSIGNED_BYTE, image->pixels.data());
    // A coverage mask reads as white with the coverage for alpha.
    const GLint swizzle[4] = {mask ? GL_ONE : GL_RED, mask ? GL_ONE : GL_GREEN,
                              mask ? GL_ONE : GL_BLUE, mask ? GL_RED : GL_ALPHA};
    // Set for colour images too: a texture that held a mask before must get its plain channel
    // order back.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
  }
#endif
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (repeat) {
    // Material textures tile across distant ground: mipmaps keep them from shimmering.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    // This path makes no smaller levels, and a filter that asks for missing ones makes a texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  entry.version = image->version;
  entry.width = image->width;
  entry.height = image->height;
  entry.channels = image->channels;
  // The driver keeps its own copy: one that can be made again need not stay on the CPU too.
  ReleasePixels(*image);
  // Taken after the release, so it is the address of what the image still holds. TextureFor
  // compares it later to notice pixels that were moved or replaced without a new version.
  entry.data = image->pixels.data();
  return entry.id;
}

// Runs once per interval and frees textures that no draw has asked for lately. The keys are not
// read through, since their images may be gone. They are gathered first because erasing inside the
// loop would invalidate its iterator.
void GlRenderer::EvictTextures() {
  if (frame_ % kEvictionInterval != 0) return;
  evicted_.clear();
  for (auto& [image, entry] : textures_) {
    if (entry.lastUsed + kTextureIdleFrames < frame_) {
      glDeleteTextures(1, &entry.id);
      evicted_.push_back(image);
    }
  }
  for (const Image* image : evicted_) textures_.erase(image);
}

// Makes the offscreen buffers for a scene of at most `size` pixels, or keeps those that match.
// Returns false, with no buffers left, when the driver cannot provide them, and also when the
// stretch program does not build.
bool GlRenderer::EnsureTargets(glm::ivec2 size, int samples) {
  if (std::string error; !BuildStretch(error)) return false;
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // With a driver limit of 4, a request for 8 becomes 4. The clamped number is what gets stored
  // and compared; comparing the request would rebuild the buffers each frame.
  samples = std::clamp(samples, 1, std::max(maxSamples, 1));
  size = glm::max(size, glm::ivec2(1));
  if (frameFramebuffer_ && size == targetSize_ && samples == targetSamples_) return true;

  ReleaseTargets();
  targetSize_ = size;
  targetSamples_ = samples;

  // Colour is a texture because the stretch samples it. Depth is needed only while drawing, so a
  // renderbuffer will do.
  glGenTextures(1, &frameColor_);
  glBindTexture(GL_TEXTURE_2D, frameColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &frameDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glGenFramebuffers(1, &frameFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, frameFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  // The stretch reads an ordinary texture, so multisampled drawing gets its own colour and depth,
  // and Draw resolves the colour into the texture above.
  if (samples > 1) {
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x,
                                     size.y);
    glGenFramebuffers(1, &msaaFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!complete) {
    // Nothing half-made stays behind, so the next frame that needs targets starts afresh.
    ReleaseTargets();
    return false;
  }
  return true;
}

void GlRenderer::ReleaseTargets() {
  for (GLuint* framebuffer : {&frameFramebuffer_, &msaaFramebuffer_}) {
    if (*framebuffer) glDeleteFramebuffers(1, framebuffer);
    *framebuffer = 0;
  }
  if (frameColor_) glDeleteTextures(1, &frameColor_);
  frameColor_ = 0;
  for (GLuint* buffer : {&frameDepth_, &msaaColor_, &msaaDepth_}) {
    if (*buffer) glDeleteRenderbuffers(1, buffer);
    *buffer = 0;
  }
  // Cleared with the names, so EnsureTargets cannot mistake released buffers for matching ones.
  targetSize_ = {0, 0};
  targetSamples_ = 0;
}

// Writes the values common to the program kinds and leaves `program` in use, which callers rely on
// for the uniforms they set next.
void GlRenderer::SetShared(GLuint program, const SharedUniforms& u, const FrameData& frame,
                           bool fog) {
  glUseProgram(program);
  glUniform3fv(u.skyTop, 1, glm::value_ptr(frame.skyTop));
  glUniform3fv(u.skyBottom, 1, glm::value_ptr(frame.skyBottom));
  // Fog from 50 to 250 gives a factor of 1 / 200 = 0.005. When both ends are equal, the floor
  // gives 1000 and avoids a division by zero.
  const float span = std::max(frame.fogEnd - frame.fogStart, 1e-3f);
  glUniform4f(u.fog, frame.fogStart, 1.0f / span, fog ? 1.0f : 0.0f, frame.fogToSky ? 1.0f : 0.0f);
  glUniform3fv(u.fogColor, 1, glm::value_ptr(frame.fogColor));
  glUniform3fv(u.cameraPos, 1, glm::value_ptr(frame.cameraPosition));
}

// Uniforms stay with their program, so one call before the opaque pass serves the transparent pass
// too.
void GlRenderer::SetMeshFrame(const FrameData& frame) {
  for (const MeshProgram& m : meshes_) {
    SetShared(m.id, m.shared, frame, frame.fog);
    glUniformMatrix4fv(m.viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
    glUniform3fv(m.toLight, 1, glm::value_ptr(frame.toLight));
    glUniform3fv(m.lightColor, 1, glm::value_ptr(frame.lightColor));
    glUniform3fv(m.ambient, 1, glm::value_ptr(frame.ambient));
  }
}

// Draws in the order given, under the blending and depth state set by the caller. SetMeshFrame
// must have run for this frame. Program, culling and texture are switched only when they differ
// from the previous draw.
void GlRenderer::DrawMeshes(const std::vector<MeshDraw>& draws, Log& log,
                            RenderSystem::FrameStats& stats) {
  // Nothing is assumed about the state left by earlier passes: these values match no draw, so the
  // first one sets what it needs.
  const MeshProgram* program = nullptr;
  GLuint boundTexture = 0;
  int culling = -1;
  for (const MeshDraw& draw : draws) {
    const GpuMesh* gpu = Resolve(draw, log);
    if (!gpu || gpu->indexCount == 0) continue;
    const MeshProgram& m = meshes_[draw.texture ? 1 : 0];
    if (&m != program) {
      glUseProgram(m.id);
      program = &m;
    }
    const int cull = draw.doubleSided ? 0 : 1;
    if (cull != culling) {
      if (cull) {
        glEnable(GL_CULL_FACE);
      } else {
        glDisable(GL_CULL_FACE);
      }
      culling = cull;
    }
    glUniform1i(m.doubleSided, cull ? 0 : 1);
    glUniformMatrix4fv(m.model, 1, GL_FALSE, glm::value_ptr(draw.model));
    glUniformMatrix3fv(m.normalMatrix, 1, GL_FALSE, glm::value_ptr(draw.normalMatrix));
    if (draw.texture) {
      glUniform4fv(m.color, 1, glm::value_ptr(draw.color));
    } else if (draw.source != MeshSource::Merged) {
      // Goes to location 3, which has no array in these meshes' vertex arrays. A merged mesh has
      // one there and brings its own colours, while textured programs take the colour as a
      // uniform.
      glVertexAttrib4fv(3, glm::value_ptr(draw.color));  // the whole mesh's colour
    }
    glUniform1i(m.lit, draw.lit ? 1 : 0);
    if (draw.texture) {
      const GLuint texture = TextureFor(draw.texture, true);
      if (texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture = texture;
      }
    }
    // Bound every time: an upload in Resolve leaves no vertex array bound.
    glBindVertexArray(gpu->vao);
    glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.meshesDrawn;
    ++stats.drawCalls;
    stats.triangles += gpu->indexCount / 3;
  }
  // The quad passes that follow draw with culling off.
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

// Fills what the opaque boxes leave uncovered, as two triangles for each rectangle of the sky
// region.
void GlRenderer::DrawSky(const FrameData& frame, glm::ivec2 scene,
                         RenderSystem::FrameStats& stats) {
  // First, without testing depth: everything drawn after it is in front. A software
  // rasteriser fills a tile that one opaque triangle covers without a depth test far faster
  // than it tests every pixel against depth, as a sky drawn last would. Only where no
  // opaque box surely covers the picture: the rest is overwritten anyway.
  skyRegion_.Find(frame.viewProjection, scene, frame.skyOccluders, skyRects_);
  // The boxes cover the whole picture, so there is nothing to fill.
  if (skyRects_.empty()) return;
  skyCorners_.clear();
  // Pixels to device coordinates: in a scene 720 wide, x of 0, 360 and 720 become -1, 0 and 1.
  const glm::vec2 toDevice = 2.0f / glm::vec2(scene);
  for (const PixelRect& r : skyRects_) {
    const glm::vec2 a = glm::vec2(r.x0, r.y0) * toDevice - 1.0f;
    const glm::vec2 b = glm::vec2(r.x1, r.y1) * toDevice - 1.0f;
    for (const glm::vec2 corner : {a, glm::vec2(b.x, a.y), b, a, b, glm::vec2(a.x, b.y)})
      skyCorners_.push_back(corner);
  }
  if (depthHalf_ >= 0) {
    // Its depth too, so that every pixel holds a value of this frame's half.
    glEnable(GL_DEPTH_TEST);
    // GL writes depth only while the depth test is on, so the test is made to pass everywhere
    // instead of being switched off.
    glDepthFunc(GL_ALWAYS);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  SetShared(sky_.id, sky_.shared, frame, false);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyBuffer_);
  WriteBuffer(GL_ARRAY_BUFFER, skyCapacity_, skyCorners_.size() * sizeof(glm::vec2),
              skyCorners_.data(), true);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(skyCorners_.size()));
  glBindVertexArray(0);
  ++stats.drawCalls;
  stats.skyPixels = 0;
  // The upper ends are exclusive, so a band of 720 by 16 adds 11520 pixels.
  for (const PixelRect& r : skyRects_)
    stats.skyPixels += static_cast<int64_t>(r.x1 - r.x0) * (r.y1 - r.y0);
}

void GlRenderer::DrawShadows(const FrameData& frame, RenderSystem::FrameStats& stats) {
  if (frame.shadows.quadCount == 0) return;
  // Each decal multiplies what is under it: colour (tint * a, a) blended as
  // dst * src + dst * (1 - a) gives dst * mix(1, tint, a). Pulled towards the camera in
  // depth so it wins over the surface it lies on.
  glEnable(GL_BLEND);
  // With a tint of 0.2 and a coverage of 0.5 the source is 0.1, and the result is dst * 0.1 + dst
  // * 0.5 = 0.6 dst, the same as mix(1, 0.2, 0.5). The second pair of factors leaves the alpha
  // underneath as it was.
  glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  // Decals are tested against depth but do not write it, so they cannot hide what is drawn later.
  glDepthMask(GL_FALSE);
  glDepthFunc(depthLessEqual_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // The sign follows the frame's depth direction: negative where nearer is smaller, positive in
  // the reversed half. A fixed sign would push decals behind their surface in every other kept
  // frame.
  glPolygonOffset(1.0f * depthTowardCamera_, 2.0f * depthTowardCamera_);
  DrawBatches(std::span(&frame.shadows, 1), frame, frame.viewProjection, false, stats);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthFunc(depthLess_);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Shadow, world and screen quads share one vertex array, uploaded once before any pass; each batch
// finds its part through firstQuad.
void GlRenderer::UploadQuads(const FrameData& frame) {
  const size_t quads = frame.quadVertices.size() / 4;
  if (quads == 0) return;
  glBindVertexArray(quadVao_);
  // The index pattern is the same for any quads, so it is written only when more are needed than
  // before. After 256, a frame with 300 quads grows it to 512.
  if (quads > quadIndexCapacity_) {
    quadIndexCapacity_ = std::max({quads, quadIndexCapacity_ * 2, size_t{256}});
    stagedIndices_.resize(quadIndexCapacity_ * 6);
    for (size_t q = 0; q < quadIndexCapacity_; ++q) {
      const auto base = static_cast<uint32_t>(q * 4);
      // Two triangles sharing the diagonal from corner 0 to corner 2: quad 1 gives 4, 5, 6 and 4,
      // 6, 7.
      const uint32_t corners[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      std::copy(std::begin(corners), std::end(corners), stagedIndices_.begin() + q * 6);
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(stagedIndices_.size() * sizeof(uint32_t)),
                 stagedIndices_.data(), GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, quadVertexBuffer_);
  WriteBuffer(GL_ARRAY_BUFFER, quadVertexCapacity_, frame.quadVertices.size() * sizeof(QuadVertex),
              frame.quadVertices.data(), true);
  glBindVertexArray(0);
}

// Draws batches in the order given, from the quads already uploaded. The caller must have blending
// on and its factors set; `world` allows fog, which shadow decals and screen quads go without.
void GlRenderer::DrawBatches(std::span<const SpriteBatch> batches, const FrameData& frame,
                             const glm::mat4& viewProjection, bool world,
                             RenderSystem::FrameStats& stats) {
  const QuadProgram(&programs)[2] = quads_[world && frame.fog ? 1 : 0];
  for (const QuadProgram& q : programs) {
    // Fog is passed as off here because batches differ in it; the loop sets it for each batch.
    SetShared(q.id, q.shared, frame, false);
    glUniformMatrix4fv(q.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  }
  glBindVertexArray(quadVao_);
  const QuadProgram* program = nullptr;
  GLuint boundTexture = 0;
  const float span = std::max(frame.fogEnd - frame.fogStart, 1e-3f);
  for (const SpriteBatch& batch : batches) {
    if (batch.quadCount == 0) continue;
    const QuadProgram& q = programs[batch.image ? 1 : 0];
    if (&q != program) {
      glUseProgram(q.id);
      program = &q;
    }
    const float fog = batch.fog && frame.fog ? 1.0f : 0.0f;
    // Written into the program in use, so it has to come after the switch above.
    glUniform4f(q.shared.fog, frame.fogStart, 1.0f / span, fog, frame.fogToSky ? 1.0f : 0.0f);
    if (batch.image) {
      const GLuint texture = TextureFor(batch.image, batch.repeat);
      if (texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        boundTexture = texture;
      }
    }
    if (batch.opaque) glDisable(GL_BLEND);  // blending would read back pixels it then hides
    // Six indices of four bytes per quad: a batch of 3 quads starting at quad 10 draws 18 indices
    // from byte 240.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quadCount * 6), GL_UNSIGNED_INT,
                   ByteOffset(static_cast<size_t>(batch.firstQuad) * 6 * sizeof(uint32_t)));
    // Back on for the next batch and for the caller, which both expect it.
    if (batch.opaque) glEnable(GL_BLEND);
    ++stats.drawCalls;
    stats.quads += static_cast<int>(batch.quadCount);
  }
  glBindVertexArray(0);
}

// Draws the whole frame and adds to `stats`. `scale` shrinks the scene but not the screen quads,
// and `samples` above 1 asks for multisampling. State that affects clears and passes is set anew
// here instead of being trusted from the last frame.
void GlRenderer::Draw(const FrameData& frame, int samples, float scale, Log& log,
                      RenderSystem::FrameStats& stats) {
  if (!ready_) return;
  ++frame_;
  const glm::ivec2 window = glm::max(frame.size, glm::ivec2(1));
  // A window of 720 by 1280 at scale 0.75 gives a scene of 540 by 960. The clamp makes a scale
  // above 1 act as 1 and keeps at least one pixel per axis.
  const glm::ivec2 scene = glm::clamp(glm::ivec2(glm::round(glm::vec2(window) * scale)),
                                      glm::ivec2(1), window);
  // Straight into the window when nothing needs stretching or resolving: no copy at all.
  const bool direct = scene == window && samples <= 1;
  if (direct) {
    // Back at full scale: the offscreen buffers go until a lower scale is tried again.
    if (frameFramebuffer_) ReleaseTargets();
  } else if (!EnsureTargets(glm::min(RoundUp(scene, kTargetStep), window), samples)) {
    // Nothing is drawn in this case, and hasFrame_ stays as it was.
    log.Error("Render target of {} x {} pixels cannot be made", scene.x, scene.y);
    return;
  }
  // If the driver allows a single sample only, no multisampled buffer exists and the scene goes
  // straight into the texture.
  const bool multisampled = !direct && msaaFramebuffer_ != 0;
  const glm::ivec2 origin = frame.origin;
  const bool bars = origin != glm::ivec2(0) || frame.framebufferSize != window;
  if (bars) {
    // The bars beside the picture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Scissor and colour mask both limit glClear, so they are opened before the whole window is
    // cleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Straight into the window, the scene starts at the picture's corner; into a target, at 0.
  const glm::ivec2 sceneOrigin = direct ? origin : glm::ivec2(0);
  glBindFramebuffer(GL_FRAMEBUFFER,
                    direct ? 0 : (multisampled ? msaaFramebuffer_ : frameFramebuffer_));
  glViewport(sceneOrigin.x, sceneOrigin.y, scene.x, scene.y);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // Triangles that run clockwise on the screen are front faces; the culling in DrawMeshes depends
  // on it.
  glFrontFace(GL_CW);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // glClear obeys the depth mask: with writes off, the depth clear below would do nothing.
  glDepthMask(GL_TRUE);
  // Only the part of the buffers this frame uses is cleared.
  glEnable(GL_SCISSOR_TEST);
  // The viewport does not limit glClear, so without the scissor a direct frame would clear the
  // bars as well.
  glScissor(sceneOrigin.x, sceneOrigin.y, scene.x, scene.y);
  // The sky covers every pixel, so then only depth needs clearing, and not even that when
  // the last frame left this buffer's depth in one half of the range (see depthHalf_).
  const bool sky = frame.hasCamera && frame.sky;
  const glm::ivec4 depthArea(sceneOrigin, scene);
  const bool keepDepth = sky && direct && windowKeepsDepth_ && softwareRasteriser_ &&
                         windowDepthBits_ >= kKeptDepthBits;
  // Old depth is of use only if the last frame wrote it in a known half and over the same
  // rectangle.
  const bool kept = keepDepth && depthHalf_ >= 0 && depthArea == depthArea_;
  // Successive frames that keep depth go 0, 1, 0, 1, and a frame that cannot keep it goes to -1,
  // the full range. Half 0 puts values in 0 to 0.5 with nearer smaller, half 1 in 0.5 to 1 with
  // nearer larger. Whatever the last frame left therefore counts as farther than what this one
  // draws, as if it had been cleared.
  depthHalf_ = kept ? 1 - depthHalf_ : (keepDepth ? 0 : -1);
  stats.depthKept = kept;
  depthArea_ = depthArea;
  if (depthHalf_ == 1) {
    // A depth of 0.25 in the full range lands at 0.875 here, and at 0.125 in the other half.
    DepthRange(api_, 1.0f, 0.5f);  // nearer is larger
    depthLess_ = GL_GREATER;
    depthLessEqual_ = GL_GEQUAL;
    depthTowardCamera_ = 1.0f;
  } else {
    DepthRange(api_, 0.0f, depthHalf_ == 0 ? 0.5f : 1.0f);
    depthLess_ = GL_LESS;
    depthLessEqual_ = GL_LEQUAL;
    depthTowardCamera_ = -1.0f;
  }
  glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
  // Sky and kept depth together leave nothing to clear.
  const GLbitfield clear = (sky ? 0 : GL_COLOR_BUFFER_BIT) | (kept ? 0 : GL_DEPTH_BUFFER_BIT);
  if (clear) glClear(clear);
  glDisable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);

  // Before the passes, since shadow, world and screen batches all index into this upload.
  UploadQuads(frame);

  if (frame.hasCamera) {
    if (sky) DrawSky(frame, scene, stats);
    // DrawSky may have switched the test off or set it to pass everywhere, so both are set again.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthLess_);
    SetMeshFrame(frame);
    DrawMeshes(frame.opaque, log, stats);

    // After the opaque meshes, whose depth the decals are tested against, and before the
    // transparent ones, which they must not darken.
    DrawShadows(frame, stats);
    glEnable(GL_BLEND);
    // Alpha has its own factors: a half-transparent colour over an opaque pixel gives 0.5 + 1 *
    // 0.5 = 1, so the picture stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent meshes and world quads are hidden by opaque ones but do not hide each other
    // through depth; their order decides.
    glDepthMask(GL_FALSE);
    if (!frame.transparent.empty()) DrawMeshes(frame.transparent, log, stats);
    if (!frame.worldBatches.empty())
      DrawBatches(frame.worldBatches, frame, frame.viewProjection, true, stats);
  }
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // The full range again, so that a halved or reversed one does not outlast the scene.
  DepthRange(api_, 0.0f, 1.0f);

  if (!direct) {
    if (multisampled) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFramebuffer_);
      // Resolving samples needs rectangles of equal size on both sides, so the scaling is left to
      // the stretch.
      glBlitFramebuffer(0, 0, scene.x, scene.y, 0, 0, scene.x, scene.y, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    // A rectangle that samples the scene, filtered.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(origin.x, origin.y, window.x, window.y);
    glUseProgram(stretch_.id);
    // The buffers may be larger than the scene: 540 of 576 columns gives 0.9375, and the stretch
    // samples no further than that.
    glUniform2f(stretch_.extent, static_cast<float>(scene.x) / static_cast<float>(targetSize_.x),
                static_cast<float>(scene.y) / static_cast<float>(targetSize_.y));
    glBindTexture(GL_TEXTURE_2D, frameColor_);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // The next frame may draw into this texture, so it is not left bound for sampling.
    glBindTexture(GL_TEXTURE_2D, 0);
    ++stats.drawCalls;
  }
  // Screen quads are placed over the picture at window resolution, whatever the scale of the
  // scene.
  glViewport(origin.x, origin.y, window.x, window.y);
  stats.scenePixels = static_cast<int64_t>(scene.x) * scene.y;

  if (!frame.screenBatches.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Pixels with the origin at the bottom left; z is flattened so any depth draws.
    glm::mat4 screen(0.0f);
    // In a window 720 wide, x = 360 gives 360 * 2 / 720 - 1 = 0, the middle.
    screen[0][0] = 2.0f / static_cast<float>(window.x);
    screen[1][1] = 2.0f / static_cast<float>(window.y);
    screen[3] = glm::vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    DrawBatches(frame.screenBatches, frame, screen, false, stats);
    glDisable(GL_BLEND);
  }

  glUseProgram(0);
  frameSize_ = frame.framebufferSize;  // a picture read back shows the bars too
  hasFrame_ = true;
  // After the passes, so textures used in this frame already carry its number.
  EvictTextures();
}

// Copies the window's picture, bars included, into `out`. It reads the default framebuffer, so
// call it after Draw and before a buffer swap, after which the contents are undefined. False until
// a frame has been drawn.
bool GlRenderer::ReadPixels(Image& out) {
  if (!hasFrame_) return false;
  const int w = frameSize_.x, h = frameSize_.y;
  const size_t row = static_cast<size_t>(w) * 4;
  out.width = w;
  out.height = h;
  out.pixels.resize(row * h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  // GL reads from the bottom row up; images run from the top.
  std::vector<uint8_t> swap(row);
  // With 5 rows, 0 swaps with 4 and 1 with 3, while the middle row stays where it is.
  for (int y = 0; y < h / 2; ++y) {
    uint8_t* top = out.pixels.data() + static_cast<size_t>(y) * row;
    uint8_t* bottom = out.pixels.data() + static_cast<size_t>(h - 1 - y) * row;
    std::memcpy(swap.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, swap.data(), row);
  }
  // Tells TextureFor that an image already uploaded has new pixels.
  ++out.version;
  return true;
}

}  // namespace engine::detail
