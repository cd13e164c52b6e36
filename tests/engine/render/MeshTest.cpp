/*
 * Checks the engine's mesh building and validation on three levels: the built-in primitive shapes,
 * the free functions that validate arrays and compute normals, and a DynamicMesh component living
 * in a scene. Winding ties them together: the cross product of a triangle's edges, taken in index
 * order, must point to the visible side. Validation reports by string, where empty means the
 * arrays are fine, while SetData reports by bool and leaves the details in the engine's log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/Mesh.h"

using testing::HasSubstr;

namespace {

TEST(PrimitiveTest, EveryShapeFacesOutwardWithItsStatedSize) {
  struct Case {
    // Half sizes, so the capsule's 1.0 in y means a total height of 2.
    engine::PrimitiveType type;
    glm::vec3 extents;
    bool closed;  // convex and closed: every face looks away from the centre
  };
  const Case cases[] = {
      {engine::PrimitiveType::Box, {0.5f, 0.5f, 0.5f}, true},
      {engine::PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}, true},
      {engine::PrimitiveType::Capsule, {0.5f, 1.0f, 0.5f}, true},
      {engine::PrimitiveType::Cylinder, {0.5f, 1.0f, 0.5f}, true},
      {engine::PrimitiveType::Cone, {0.5f, 0.5f, 0.5f}, true},
      {engine::PrimitiveType::Plane, {5.0f, 0.0f, 5.0f}, false},
      {engine::PrimitiveType::Quad, {0.5f, 0.5f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    // Names the shape in any failure inside the loop; the pointer is null, so only its type can
    // tell DescribeEnum which enum is meant.
    SCOPED_TRACE(*engine::DescribeEnum(static_cast<engine::PrimitiveType*>(nullptr))
                      .NameOf(static_cast<int64_t>(c.type)));
    const engine::MeshData mesh = engine::BuildPrimitive(c.type);
    ASSERT_FALSE(mesh.triangles.empty());
    EXPECT_EQ(engine::ValidateMeshArrays(mesh.positions.size(), mesh.triangles, mesh.normals.size(),
                                         mesh.uvs.size()),
              "");
    const engine::Bounds bounds = engine::Bounds::Of(mesh.positions);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(bounds.center[axis], 0.0f, 1e-5f);
      EXPECT_NEAR(bounds.extents[axis], c.extents[axis], 1e-3f);
    }
    int inward = 0, againstNormals = 0;
    // Stepping by three reads whole triangles.
    for (size_t i = 0; i < mesh.triangles.size(); i += 3) {
      const int a = mesh.triangles[i], b = mesh.triangles[i + 1], d = mesh.triangles[i + 2];
      const glm::vec3 face =
          glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[d] - mesh.positions[a]);
      const glm::vec3 centroid = (mesh.positions[a] + mesh.positions[b] + mesh.positions[d]) / 3.0f;
      // The centroid can stand for the outward direction because the bounds are centred on the
      // origin. Flat shapes are left out: their centroids lie in a plane through the origin, so
      // the dot product would be about zero. A zero-area triangle also counts as a failure.
      if (c.closed && glm::dot(face, centroid) <= 0.0f) ++inward;
      if (glm::dot(face, mesh.normals[a] + mesh.normals[b] + mesh.normals[d]) <= 0.0f)
        ++againstNormals;
    }
    EXPECT_EQ(inward, 0);
    EXPECT_EQ(againstNormals, 0);
  }
  // The flat shapes face where they say: the plane up, the quad towards -Z.
  EXPECT_EQ(engine::BuildPrimitive(engine::PrimitiveType::Plane).normals[0], glm::vec3(0, 1, 0));
  EXPECT_EQ(engine::BuildPrimitive(engine::PrimitiveType::Quad).normals[0], glm::vec3(0, 0, -1));
}

TEST(MeshArraysTest, ProblemsAreNamed) {
  const std::vector<int32_t> triangle{0, 1, 2};
  struct Case {
    size_t positions;
    std::vector<int32_t> triangles;
    size_t normals, uvs;
    const char* problem;  // "" when fine
  };
  // Zero normals or uvs means the array is absent, which is allowed; otherwise its count must
  // equal the positions.
  const Case cases[] = {
      {3, triangle, 0, 0, ""},
      {3, triangle, 3, 3, ""},
      {3, {}, 0, 0, ""},
      {2, triangle, 0, 0, "outside the 2 positions"},
      {3, {0, -1, 2}, 0, 0, "index -1"},
      {3, {0, 1}, 0, 0, "whole number of triangles"},
      {3, triangle, 2, 0, "2 normals for 3 positions"},
      {3, triangle, 0, 4, "4 uvs for 3 positions"},
  };
  for (const Case& c : cases) {
    const std::string problem =
        engine::ValidateMeshArrays(c.positions, c.triangles, c.normals, c.uvs);
    // HasSubstr with an empty string matches everything, so the fine cases need an exact
    // comparison.
    if (std::string(c.problem).empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_THAT(problem, HasSubstr(c.problem));
    }
  }
}

TEST(MeshArraysTest, ComputedNormalsFollowTheWinding) {
  // The edges are +Z and +X, and Z cross X is +Y, hence the expected normal.
  const std::vector<glm::vec3> positions{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  std::vector<glm::vec3> normals;
  engine::ComputeNormals(positions, std::vector<int32_t>{0, 1, 2}, normals);
  ASSERT_EQ(normals.size(), 3u);
  for (const glm::vec3& n : normals) EXPECT_EQ(n, glm::vec3(0, 1, 0));
}

TEST(DynamicMeshTest, SetDataChecksTheArraysAndKeepsItsBuffers) {
  engine::Engine engine;
  auto& mesh = engine.scene().Spawn("Trail").AddComponent<engine::DynamicMesh>();

  std::vector<glm::vec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 0, 2}, {1, 0, 2}};
  const std::vector<int32_t> triangles{0, 2, 1, 1, 2, 3};
  const std::vector<glm::vec2> uvs{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  ASSERT_TRUE(mesh.SetData(vertices, triangles, {}, uvs));
  EXPECT_EQ(mesh.bounds().center, glm::vec3(0.5f, 0.0f, 1.0f));
  EXPECT_EQ(mesh.bounds().extents, glm::vec3(0.5f, 0.0f, 1.0f));

  // Rewriting the same sizes reuses the storage: the trail's steady state allocates nothing.
  const glm::vec3* storage = mesh.vertices().data();
  const uint64_t version = mesh.version();
  for (glm::vec3& v : vertices) v.z += 5.0f;
  ASSERT_TRUE(mesh.SetData(vertices, triangles, {}, uvs));
  EXPECT_EQ(mesh.vertices().data(), storage);
  EXPECT_GT(mesh.version(), version);
  // z now runs from 5 to 7, giving a centre of 6.
  EXPECT_EQ(mesh.bounds().center.z, 6.0f);

  // Index 9 is out of range for four vertices. A rejected call empties the mesh instead of keeping
  // the previous data, and the last log line names the owning object.
  const std::vector<int32_t> broken{0, 2, 9};
  EXPECT_FALSE(mesh.SetData(vertices, broken));
  EXPECT_TRUE(mesh.vertices().empty());
  EXPECT_TRUE(mesh.triangles().empty());
  ASSERT_FALSE(engine.log().Lines().empty());
  EXPECT_THAT(engine.log().Lines().back().text, HasSubstr("Trail"));
}

}  // namespace
