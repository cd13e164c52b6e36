#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class PhysicsSystem;
class Rigidbody2D;

namespace physics_detail {
struct Collider2DState;
struct Body2DState;
class World2D;
}  // namespace physics_detail

// A flat shape in the world X-Y plane (the course plane), following its object's world X and
// Y and its turn about Z; Z plays no part. 2D colliders only report overlaps: a pair in which
// at least one is a trigger and at least one moves with a Rigidbody2D gives OnTriggerBegin2D
// when the shapes start to overlap and OnTriggerEnd2D when they stop (or one is disabled),
// to the components of each collider's object and of its body's object, after the physics
// step. A 2D collider without a Rigidbody2D above it is static; static ones never meet each
// other.
//
// Content (shared by every kind): "isTrigger" (false), "offset" ([0,0], local units).
class Collider2D : public Component {
  FALLLINE_COMPONENT(Collider2D)

 public:
  Collider2D();
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  const glm::vec2& offset() const { return offset_; }
  void SetOffset(const glm::vec2& offset);

  Rigidbody2D* attachedRigidbody() const;
  uint32_t id() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Collider2D>& t) {
    t.Field("isTrigger", &Collider2D::isTrigger_).Field("offset", &Collider2D::offset_);
  }

 protected:
  // The outline in the collider's frame before scale and offset: a polygon's corners, or a
  // circle's centre and radius.
  struct Outline {
    float radius = 0.0f;  // > 0 for a circle
    std::vector<glm::vec2> points;
  };
  virtual void DescribeOutline(Outline& outline) const = 0;
  void ShapeChanged();

 private:
  friend class physics_detail::World2D;

  bool isTrigger_ = false;
  glm::vec2 offset_{0.0f};
  PhysicsSystem* system_ = nullptr;
  std::unique_ptr<physics_detail::Collider2DState> state_;
};

// Content: "size" ([1,1]).
class BoxCollider2D : public Collider2D {
  FALLLINE_COMPONENT(BoxCollider2D)

 public:
  const glm::vec2& size() const { return size_; }
  void SetSize(const glm::vec2& size);

  static void Describe(TypeBuilder<BoxCollider2D>& t) {
    t.Base<Collider2D>().Field("size", &BoxCollider2D::size_);
  }

 protected:
  void DescribeOutline(Outline& outline) const override;

 private:
  glm::vec2 size_{1.0f};
};

// Content: "radius" (0.5).
class CircleCollider2D : public Collider2D {
  FALLLINE_COMPONENT(CircleCollider2D)

 public:
  float radius() const { return radius_; }
  void SetRadius(float radius);

  static void Describe(TypeBuilder<CircleCollider2D>& t) {
    t.Base<Collider2D>().Field("radius", &CircleCollider2D::radius_);
  }

 protected:
  void DescribeOutline(Outline& outline) const override;

 private:
  float radius_ = 0.5f;
};

// A simple polygon (convex or not, either winding, no self-crossing), split into triangles
// when it is not convex or has more than 8 corners.
// Content: "points" ([[x,y], ...], local units).
class PolygonCollider2D : public Collider2D {
  FALLLINE_COMPONENT(PolygonCollider2D)

 public:
  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> points);

  static void Describe(TypeBuilder<PolygonCollider2D>& t) {
    t.Base<Collider2D>().Field("points", &PolygonCollider2D::points_);
  }

 protected:
  void DescribeOutline(Outline& outline) const override;

 private:
  std::vector<glm::vec2> points_;
};

// A 2D body that follows its object (in X, Y and the turn about Z) so that its colliders
// meet static 2D zones. Only following bodies are simulated: "isKinematic" (true) set to
// false is reported in the log and treated as true.
class Rigidbody2D : public Component {
  FALLLINE_COMPONENT(Rigidbody2D)

 public:
  Rigidbody2D();
  ~Rigidbody2D() override;

  bool isKinematic() const { return isKinematic_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<Rigidbody2D>& t) {
    t.Field("isKinematic", &Rigidbody2D::isKinematic_);
  }

 private:
  friend class physics_detail::World2D;

  bool isKinematic_ = true;
  PhysicsSystem* system_ = nullptr;
  std::unique_ptr<physics_detail::Body2DState> state_;
};

}  // namespace engine
