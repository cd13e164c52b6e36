#pragma once

// One frame as the renderer draws it: gathered from the components on the CPU, then drawn
// by the GL backend. Vectors are cleared, never freed, between frames.

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine {
class Mesh;
class DynamicMesh;
}  // namespace engine

namespace engine::detail {

// Casters nearest the camera get a blob shadow: a soft decal laid on the surface below them.
inline constexpr int kMaxShadowCasters = 32;

enum class MeshSource : uint8_t { Primitive, Asset, Dynamic, Merged };

// Still, opaque meshes near one another merged into one mesh in world space, so a course's
// many small objects cost a few draw calls. Each vertex carries its mesh's colour.
struct MergedVertex {
  glm::vec3 position;  // world
  glm::vec3 normal;    // world, unit
  glm::vec4 color;     // sRGB
};
// The handle of a merged mesh: its arrays go straight to the GL side when built (no CPU
// copy is kept), which keeps its buffers under this address.
struct MergedMesh {
  uint32_t triangles = 0;
};

struct MeshDraw {
  glm::mat4 model{1.0f};
  glm::mat3 normalMatrix{1.0f};
  glm::vec4 color{1.0f};  // sRGB with alpha
  MeshSource source = MeshSource::Primitive;
  int primitive = 0;
  int detail = 0;  // of a primitive: its index into kDetailSegments
  const Mesh* asset = nullptr;
  const DynamicMesh* dynamic = nullptr;
  const MergedMesh* merged = nullptr;
  const Image* texture = nullptr;
  bool lit = true;
  bool doubleSided = false;
  float depth = 0.0f;  // along the view direction, world units
};

struct SpriteBatch {
  uint32_t firstQuad = 0;
  uint32_t quadCount = 0;
  const Image* image = nullptr;  // null: flat colour
  bool repeat = false;           // texture wraps (material textures) or clamps (images)
  bool fog = false;
  bool opaque = false;  // flat quads of full alpha only: drawn without blending
};

struct FrameData {
  glm::ivec2 size{1, 1};  // pixels
  // Where the picture sits in the default framebuffer, and that framebuffer's size: the
  // rest of it is bars, cleared to black (letterboxing).
  glm::ivec2 origin{0, 0};
  glm::ivec2 framebufferSize{1, 1};

  bool hasCamera = false;
  glm::mat4 viewProjection{1.0f};
  glm::mat4 inverseViewProjection{1.0f};
  float nearPlane = 0.3f;  // world units
  float farPlane = 1000.0f;
  glm::vec3 cameraPosition{0.0f};
  glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
  glm::vec3 cameraRight{1.0f, 0.0f, 0.0f};
  glm::vec3 cameraUp{0.0f, 1.0f, 0.0f};

  bool sky = false;
  glm::vec3 skyTop{0.0f};      // sRGB
  glm::vec3 skyBottom{0.0f};   // sRGB
  glm::vec3 clearColor{0.0f};  // sRGB
  // Opaque unit boxes drawn this frame (their model matrices): the sky is left out where
  // one surely covers the picture.
  std::vector<glm::mat4> skyOccluders;

  glm::vec3 toLight{0.0f, 1.0f, 0.0f};  // unit, towards the light
  glm::vec3 lightColor{1.0f};           // linear, times intensity
  glm::vec3 ambient{0.3f};              // linear

  bool fog = false;
  float fogStart = 0.0f;
  float fogEnd = 1.0f;
  bool fogToSky = true;
  glm::vec3 fogColor{1.0f};  // sRGB

  // Shadow decals: quads in quadVertices that multiply the colour under them by
  // mix(1, tint, coverage), drawn after the opaque geometry with its depth.
  SpriteBatch shadows;

  std::vector<MeshDraw> opaque;
  std::vector<MeshDraw> transparent;

  std::vector<QuadVertex> quadVertices;  // four per quad, world and screen batches alike
  std::vector<SpriteBatch> worldBatches;
  std::vector<SpriteBatch> screenBatches;

  void Clear() {
    hasCamera = false;
    sky = false;
    fog = false;
    shadows = {};
    skyOccluders.clear();
    opaque.clear();
    transparent.clear();
    quadVertices.clear();
    worldBatches.clear();
    screenBatches.clear();
  }
};

}  // namespace engine::detail
