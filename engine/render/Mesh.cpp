/*
 * Checks mesh arrays, measures their bounds, computes smooth normals and builds the primitive
 * shapes. BuildPrimitive picks a shape function, which feeds vertices and faces to a Builder and
 * takes the finished arrays from it. Builder turns each face towards its vertex normals, so a
 * shape only has to give correct normals, not a winding. Round walls and their caps start from the
 * same angle, so their rims meet.
 */
#include "engine/render/Mesh.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace engine {

// Keeps a running minimum and maximum for each axis: x values from -1 to 3 give centre 1 and half
// size 2. No points give a zero box at the origin.
Bounds Bounds::Of(std::span<const glm::vec3> points) {
  if (points.empty()) return {};
  glm::vec3 lo = points[0];
  glm::vec3 hi = points[0];
  for (const glm::vec3& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// Returns the first fault found. A count of 0 for normals or uvs means they were left out, so it
// passes whatever the number of positions.
std::string ValidateMeshArrays(size_t positionCount, std::span<const int32_t> triangles,
                               size_t normalCount, size_t uvCount) {
  if (triangles.size() % 3 != 0)
    return fmt::format("{} triangle indices is not a whole number of triangles", triangles.size());
  for (size_t i = 0; i < triangles.size(); ++i) {
    if (triangles[i] < 0 || static_cast<size_t>(triangles[i]) >= positionCount)
      return fmt::format("triangle index {} at {} is outside the {} positions", triangles[i], i,
                         positionCount);
  }
  if (normalCount != 0 && normalCount != positionCount)
    return fmt::format("{} normals for {} positions", normalCount, positionCount);
  if (uvCount != 0 && uvCount != positionCount)
    return fmt::format("{} uvs for {} positions", uvCount, positionCount);
  return {};
}

std::string Mesh::Validate() const {
  return ValidateMeshArrays(positions.size(), triangles, normals.size(), uvs.size());
}

const Bounds& Mesh::bounds() const {
  // version_ starts at 1 and boundsVersion_ at 0, so the first call always computes. After an edit
  // to the positions the old box stays until MarkChanged() is called.
  if (boundsVersion_ != version_) {
    bounds_ = Bounds::Of(positions);
    boundsVersion_ = version_;
  }
  return bounds_;
}

// The numbers follow the enum's order. A new shape needs an entry here and a case in
// BuildPrimitive, which otherwise builds a box for it.
EnumInfo DescribeEnum(PrimitiveType*) {
  return {"PrimitiveType",
          {{"Box", 0},
           {"Sphere", 1},
           {"Capsule", 2},
           {"Cylinder", 3},
           {"Cone", 4},
           {"Plane", 5},
           {"Quad", 6}}};
}

void ComputeNormals(std::span<const glm::vec3> positions, std::span<const int32_t> triangles,
                    std::vector<glm::vec3>& out) {
  out.assign(positions.size(), glm::vec3(0.0f));
  const auto count = static_cast<int32_t>(positions.size());
  // The bound i + 2 leaves out an unfinished triangle at the end: 7 indices give two triangles.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const int32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    // The unnormalised cross product weights each face by its area.
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    out[a] += n;
    out[b] += n;
    out[c] += n;
  }
  for (glm::vec3& n : out) {
    const float length = glm::length(n);
    // A vertex that no face uses, or whose faces cancel out, has a sum near zero; it gets +Y
    // instead of a division by zero.
    n = length > 1e-12f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f);
  }
}

namespace {

constexpr float kPi = glm::pi<float>();

class Builder {
 public:
  // The three arrays grow together here, so the returned index is good for all of them.
  int32_t Vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    data_.positions.push_back(position);
    data_.normals.push_back(normal);
    data_.uvs.push_back(uv);
    return static_cast<int32_t>(data_.positions.size() - 1);
  }

  // Orders the corners so the face is front-facing on the side its vertex normals point to.
  void Triangle(int32_t a, int32_t b, int32_t c) {
    const auto& p = data_.positions;
    const auto& n = data_.normals;
    const glm::vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
    if (glm::length(face) < 1e-12f) return;  // degenerate (a pole of a sphere)
    // Swapping two corners reverses the cross product, which makes it point out of the surface as
    // Mesh requires.
    if (glm::dot(face, n[a] + n[b] + n[c]) < 0.0f) std::swap(b, c);
    data_.triangles.insert(data_.triangles.end(), {a, b, c});
  }
  // The corners must go round the edge in order, as the split runs along the diagonal from a to c.
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }

  // A grid of (columns + 1) x (rows + 1) vertices from `at(u, v)` with u, v in [0, 1].
  template <typename At>
  void Grid(int columns, int rows, At&& at) {
    const int32_t first = static_cast<int32_t>(data_.positions.size());
    for (int r = 0; r <= rows; ++r) {
      // Both ends of a row get a vertex, so on a closed shape the seam has two at one place, with
      // u 0 and u 1.
      for (int c = 0; c <= columns; ++c) {
        const glm::vec2 uv(static_cast<float>(c) / columns, static_cast<float>(r) / rows);
        glm::vec3 position, normal;
        at(uv, position, normal);
        Vertex(position, normal, uv);
      }
    }
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        // A row holds columns + 1 vertices. With 4 columns and first 0, row 1 and column 2 give i
        // = 7 and the corners 7, 8, 13, 12.
        const int32_t i = first + r * (columns + 1) + c;
        Quad(i, i + 1, i + columns + 2, i + columns + 1);
      }
    }
  }

  // A flat disc facing `normal` (+Y or -Y) at height y.
  void Disc(float y, float radius, float normalY, int segments) {
    const glm::vec3 normal(0.0f, normalY, 0.0f);
    const int32_t center = Vertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f});
    const int32_t first = static_cast<int32_t>(data_.positions.size());
    // The first rim point is repeated at the end, so first + s + 1 needs no wrapping for the last
    // triangle.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / segments;
      const glm::vec2 dir(std::sin(a), std::cos(a));
      Vertex({dir.x * radius, y, dir.y * radius}, normal, glm::vec2(0.5f) + dir * 0.5f);
    }
    for (int s = 0; s < segments; ++s) Triangle(center, first + s, first + s + 1);
  }

  // Moves the arrays out, so it must be the last call on a builder.
  MeshData Take() { return std::move(data_); }

 private:
  MeshData data_;
};

// A point on a circle round the Y axis: u = 0 lies on +Z and u = 0.25 on +X.
glm::vec3 Around(float u, float radius, float y) {
  const float a = 2.0f * kPi * u;
  return {std::sin(a) * radius, y, std::cos(a) * radius};
}

MeshData Box() {
  Builder b;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 normal(0.0f);
      normal[axis] = sign;
      glm::vec3 u(0.0f), v(0.0f);
      // The face's two edge directions are the next axes in turn: for Y (axis 1) u runs along Z
      // and v along X. Each face has four vertices of its own, so its normals stay flat at the
      // edges.
      u[(axis + 1) % 3] = 1.0f;
      v[(axis + 2) % 3] = 1.0f;
      const glm::vec3 c = normal * 0.5f;
      const int32_t i0 = b.Vertex(c - 0.5f * u - 0.5f * v, normal, {0, 0});
      const int32_t i1 = b.Vertex(c + 0.5f * u - 0.5f * v, normal, {1, 0});
      const int32_t i2 = b.Vertex(c + 0.5f * u + 0.5f * v, normal, {1, 1});
      const int32_t i3 = b.Vertex(c - 0.5f * u + 0.5f * v, normal, {0, 1});
      b.Quad(i0, i1, i2, i3);
    }
  }
  return b.Take();
}

MeshData Sphere(int segments) {
  Builder b;
  b.Grid(segments, segments / 2, [](glm::vec2 uv, glm::vec3& p, glm::vec3& n) {
    const float polar = kPi * uv.y;  // 0 at the bottom pole
    // Sine and cosine of one angle make this unit length, so it serves as the normal and, halved,
    // as the position.
    n = Around(uv.x, std::sin(polar), -std::cos(polar));
    p = n * 0.5f;
  });
  return b.Take();
}

MeshData Capsule(int segments) {
  Builder b;
  const int kRings = std::max(segments / 4, 1);  // per hemisphere
  // One grid: the lower hemisphere, then the upper one shifted up; the rows between the two
  // hemispheres' equators form the cylinder.
  b.Grid(segments, 2 * kRings + 1, [kRings](glm::vec2 uv, glm::vec3& p, glm::vec3& n) {
    // Recovers the whole row number from uv.y; rounding keeps a float error from dropping it to
    // the row below.
    const int row = static_cast<int>(std::lround(uv.y * (2 * kRings + 1)));
    const bool upper = row > kRings;
    // The upper half repeats the equator's angle. With 32 segments kRings is 8: rows 8 and 9 both
    // get a quarter turn, at y -0.5 and +0.5, and row 17 reaches the top pole.
    const float polar = 0.5f * kPi * static_cast<float>(upper ? row - 1 : row) / kRings;
    n = Around(uv.x, std::sin(polar), -std::cos(polar));
    p = n * 0.5f + glm::vec3(0.0f, upper ? 0.5f : -0.5f, 0.0f);
  });
  return b.Take();
}

MeshData Cylinder(int segments) {
  Builder b;
  b.Grid(segments, 1, [](glm::vec2 uv, glm::vec3& p, glm::vec3& n) {
    n = Around(uv.x, 1.0f, 0.0f);
    p = Around(uv.x, 0.5f, uv.y * 2.0f - 1.0f);
  });
  // The caps have their own rim vertices, so their vertical normals do not mix with the wall's
  // horizontal ones.
  b.Disc(-1.0f, 0.5f, -1.0f, segments);
  b.Disc(1.0f, 0.5f, 1.0f, segments);
  return b.Take();
}

MeshData Cone(int segments) {
  Builder b;
  // The side's normal leans up by the slope of the cone: radius 0.5 over height 1.
  const float lean = std::atan2(0.5f, 1.0f);
  b.Grid(segments, 1, [lean](glm::vec2 uv, glm::vec3& p, glm::vec3& n) {
    // The side rises 1 while moving in 0.5, and this normal, about 0.894 out and 0.447 up, is at
    // right angles to it.
    n = Around(uv.x, std::cos(lean), std::sin(lean));
    // The tip row is one point, a vertex per side face so each keeps its own normal; the
    // second triangle of each face's quad has no area there and is left out.
    p = Around(uv.x, 0.5f * (1.0f - uv.y), uv.y - 0.5f);
  });
  b.Disc(-0.5f, 0.5f, -1.0f, segments);
  return b.Take();
}

MeshData Plane() {
  Builder b;
  b.Grid(10, 10, [](glm::vec2 uv, glm::vec3& p, glm::vec3& n) {
    n = {0.0f, 1.0f, 0.0f};
    p = {uv.x * 10.0f - 5.0f, 0.0f, uv.y * 10.0f - 5.0f};
  });
  return b.Take();
}

MeshData Quad() {
  Builder b;
  b.Grid(1, 1, [](glm::vec2 uv, glm::vec3& p, glm::vec3& n) {
    // The grid's own corner order would face +Z; this normal makes Triangle swap it to face -Z.
    n = {0.0f, 0.0f, -1.0f};
    p = {uv.x - 0.5f, uv.y - 0.5f, 0.0f};
  });
  return b.Take();
}

}  // namespace

MeshData BuildPrimitive(PrimitiveType type, int segments) {
  // Fewer than 3 segments enclose no area on a disc, and 0 would divide by zero in Grid. Box,
  // Plane and Quad ignore the count.
  segments = std::max(segments, 3);
  switch (type) {
    case PrimitiveType::Box:
      return Box();
    case PrimitiveType::Sphere:
      return Sphere(segments);
    case PrimitiveType::Capsule:
      return Capsule(segments);
    case PrimitiveType::Cylinder:
      return Cylinder(segments);
    case PrimitiveType::Cone:
      return Cone(segments);
    case PrimitiveType::Plane:
      return Plane();
    case PrimitiveType::Quad:
      return Quad();
  }
  // Reached only by a value outside the enum, such as one cast from a number.
  return Box();
}

}  // namespace engine
