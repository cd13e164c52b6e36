#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsMaterial.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;

namespace physics_detail {
struct ColliderState;
struct ShapeDesc;
class World3D;
}  // namespace physics_detail

// A 3D collision shape on a scene object. It moves with the nearest live Rigidbody on its
// object or above it; with none it is static (it still follows its object when that moves).
// A trigger collider reports overlaps (OnTriggerBegin/End) instead of pushing things apart;
// a solid one reports contacts (OnContactBegin). Notifications go to the components of the
// collider's object and of its body's object, after the physics step that found them.
//
// Shapes take the object's scale (the largest axis for round shapes). Every setter may be
// called at any time, also from a notification; the change takes effect in the next step.
// A collider moved or turned relative to its body takes its new place at the next step, and
// the body keeps its contacts (a board may turn under its rider every frame). A new size or
// scale rebuilds the body's shape, which allocates: fine now and then, not every frame.
//
// Content (shared by every kind): "isTrigger" (false), "material" (a PhysicsMaterial asset
// path; none = friction 0.6, no bounce), "center" ([0,0,0], in the object's local units).
class Collider : public Component {
  FALLLINE_COMPONENT(Collider)

 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  PhysicsMaterial* material() const { return material_; }
  void SetMaterial(PhysicsMaterial* material) { material_ = material; }
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& center);

  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Creation order within the physics world (0 before creation); pairs are ordered by it.
  uint32_t id() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  // Shape changes (a new size, radius, centre...) of every collider so far: a reader that
  // finds it as it left it knows that no collider changed its shape since.
  static uint64_t shapeChanges() { return shapeChanges_.load(std::memory_order_relaxed); }

  static void Describe(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger_)
        .Field("material", &Collider::material_)
        .Field("center", &Collider::center_)
        .Operation("SetTrigger", &Collider::SetTrigger);
  }

 protected:
  // The shape in the collider's own frame, before scale.
  virtual void DescribeShape(physics_detail::ShapeDesc& shape) const = 0;
  // Subclasses call this when a value that DescribeShape reads has changed.
  void ShapeChanged();

 private:
  friend class physics_detail::World3D;

  bool isTrigger_ = false;
  PhysicsMaterial* material_ = nullptr;
  glm::vec3 center_{0.0f};
  PhysicsSystem* system_ = nullptr;
  std::unique_ptr<physics_detail::ColliderState> state_;

  static std::atomic<uint64_t> shapeChanges_;
};

// Content: "radius" (0.5).
class SphereCollider : public Collider {
  FALLLINE_COMPONENT(SphereCollider)

 public:
  float radius() const { return radius_; }  // local units
  void SetRadius(float radius);

  static void Describe(TypeBuilder<SphereCollider>& t) {
    t.Base<Collider>()
        .Field("radius", &SphereCollider::radius_)
        .Operation("SetRadius", &SphereCollider::SetRadius);
  }

 protected:
  void DescribeShape(physics_detail::ShapeDesc& shape) const override;

 private:
  float radius_ = 0.5f;
};

// Content: "size" ([1,1,1], full edge lengths).
class BoxCollider : public Collider {
  FALLLINE_COMPONENT(BoxCollider)

 public:
  const glm::vec3& size() const { return size_; }
  void SetSize(const glm::vec3& size);

  static void Describe(TypeBuilder<BoxCollider>& t) {
    t.Base<Collider>().Field("size", &BoxCollider::size_);
  }

 protected:
  void DescribeShape(physics_detail::ShapeDesc& shape) const override;

 private:
  glm::vec3 size_{1.0f};
};

enum class CapsuleDirection : uint8_t { X, Y, Z };

inline EnumInfo DescribeEnum(CapsuleDirection*) {
  return {"CapsuleDirection", {{"X", 0}, {"Y", 1}, {"Z", 2}}};
}

// Content: "radius" (0.5), "height" (2: end to end, caps included), "direction" ("Y").
class CapsuleCollider : public Collider {
  FALLLINE_COMPONENT(CapsuleCollider)

 public:
  float radius() const { return radius_; }
  float height() const { return height_; }
  CapsuleDirection direction() const { return direction_; }
  void SetRadius(float radius);
  void SetHeight(float height);
  void SetDirection(CapsuleDirection direction);

  static void Describe(TypeBuilder<CapsuleCollider>& t) {
    t.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius_)
        .Field("height", &CapsuleCollider::height_)
        .Field("direction", &CapsuleCollider::direction_);
  }

 protected:
  void DescribeShape(physics_detail::ShapeDesc& shape) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  CapsuleDirection direction_ = CapsuleDirection::Y;
};

// A static triangle mesh (a course surface or a rock). It cannot move with a body: under a
// Rigidbody it is left out of the world, with an error in the log. Triangle surfaces meet
// solid colliders only: triggers pass through them without notifications.
// Content: "vertices" ([[x,y,z], ...] in local units), "triangles" (three vertex indices per
// triangle, counter-clockwise seen from the solid side's outside).
class MeshCollider : public Collider {
  FALLLINE_COMPONENT(MeshCollider)

 public:
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<int32_t>& triangles() const { return triangles_; }
  void SetMesh(std::vector<glm::vec3> vertices, std::vector<int32_t> triangles);

  static void Describe(TypeBuilder<MeshCollider>& t) {
    t.Base<Collider>()
        .Field("vertices", &MeshCollider::vertices_)
        .Field("triangles", &MeshCollider::triangles_);
  }

 protected:
  void DescribeShape(physics_detail::ShapeDesc& shape) const override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<int32_t> triangles_;
};

// A static grid of heights over the object's local X-Y plane, heights along local +Z: sample
// (column c, row r) lies at (c * size.x / (columns - 1), r * size.y / (rows - 1), heights[r *
// columns + c]). Like MeshCollider it is static only and meets solid colliders only.
// Content: "columns", "rows" (at least 2 each), "heights" (columns * rows values), "size"
// ([x, y] extent in local units).
class HeightFieldCollider : public Collider {
  FALLLINE_COMPONENT(HeightFieldCollider)

 public:
  int32_t columns() const { return columns_; }
  int32_t rows() const { return rows_; }
  const std::vector<float>& heights() const { return heights_; }
  const glm::vec2& size() const { return size_; }
  void SetHeights(int32_t columns, int32_t rows, std::vector<float> heights, const glm::vec2& size);

  static void Describe(TypeBuilder<HeightFieldCollider>& t) {
    t.Base<Collider>()
        .Field("columns", &HeightFieldCollider::columns_)
        .Range(0, 4096)
        .Field("rows", &HeightFieldCollider::rows_)
        .Range(0, 4096)
        .Field("heights", &HeightFieldCollider::heights_)
        .Field("size", &HeightFieldCollider::size_);
  }

 protected:
  void DescribeShape(physics_detail::ShapeDesc& shape) const override;

 private:
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  std::vector<float> heights_;
  glm::vec2 size_{1.0f};
};

}  // namespace engine
