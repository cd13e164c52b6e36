#pragma once

// Triangle meshes: the asset a content file describes, the built-in primitives, and the
// small geometry helpers the renderer and the dynamic mesh share.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

// An axis-aligned box: centre and half sizes, in the mesh's own units.
struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};

  static Bounds Of(std::span<const glm::vec3> points);
};

// A mesh from the content:
//   {"type": "Mesh", "positions": [[x, y, z], ...], "normals": [[x, y, z], ...],
//    "uvs": [[u, v], ...], "triangles": [i0, i1, i2, ...]}
// Triangles are front-facing when clockwise seen from outside: for a front face (a, b, c),
// cross(b - a, c - a) points out of the surface. Normals and uvs may be left out (smooth
// normals are computed, uvs read as 0); given, they hold one entry per position. UV (0, 0)
// is the bottom-left of a texture. Assets are read-only once loaded; code that builds one
// calls MarkChanged() after editing so the renderer uploads it again.
class Mesh : public Asset {
  FALLLINE_ASSET(Mesh)

 public:
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<int32_t> triangles;

  static void Describe(TypeBuilder<Mesh>& t) {
    t.Field("positions", &Mesh::positions)
        .Field("normals", &Mesh::normals)
        .Field("uvs", &Mesh::uvs)
        .Field("triangles", &Mesh::triangles);
  }

  // What is wrong with the arrays, or "" when they fit together.
  std::string Validate() const;
  // Computed once per version.
  const Bounds& bounds() const;

  uint64_t version() const { return version_; }
  void MarkChanged() { ++version_; }

 private:
  uint64_t version_ = 1;
  mutable uint64_t boundsVersion_ = 0;
  mutable Bounds bounds_;
};

// Built-in shapes, all centred on the origin:
//   Box       1 x 1 x 1
//   Sphere    diameter 1
//   Capsule   radius 0.5, height 2 along Y
//   Cylinder  radius 0.5, height 2 along Y, capped
//   Cone      base radius 0.5 at y = -0.5, tip at y = +0.5
//   Plane     10 x 10 in XZ, facing +Y
//   Quad      1 x 1 in XY, facing -Z (towards a camera looking along +Z)
enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };
inline constexpr int kPrimitiveTypeCount = 7;
EnumInfo DescribeEnum(PrimitiveType*);

// Mesh arrays without the asset: what primitives are built into.
struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<int32_t> triangles;
};

// Segments round the round shapes (sphere, capsule, cylinder, cone) by default. Fewer make
// the same shape for far away: a sphere has half as many rings, a capsule a quarter per
// hemisphere.
inline constexpr int kPrimitiveSegments = 32;
MeshData BuildPrimitive(PrimitiveType type, int segments = kPrimitiveSegments);
// Segments round the round shapes at each level of detail the renderer draws them with:
// the full shape, then fewer for shapes that are small on the screen.
inline constexpr int kDetailLevels = 4;
inline constexpr int kDetailSegments[kDetailLevels] = {kPrimitiveSegments, 20, 12, 8};

// Area-weighted smooth normals for an indexed mesh; `out` is resized to the position count.
// Indices out of range are skipped.
void ComputeNormals(std::span<const glm::vec3> positions, std::span<const int32_t> triangles,
                    std::vector<glm::vec3>& out);

// "" when every index is in range, the triangle list is whole and the optional arrays are
// empty or one per position; otherwise what is wrong.
std::string ValidateMeshArrays(size_t positionCount, std::span<const int32_t> triangles,
                               size_t normalCount, size_t uvCount);

}  // namespace engine
