#pragma once

// The 2D trigger world on Box2D. Internal to engine/physics: only the module's .cpp files
// include this header.

#include <box2d/box2d.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/physics/detail/ContactLedger.h"
#include "engine/physics/detail/PoseWatch.h"
#include "engine/physics/detail/WorldRegistry.h"

namespace engine {
class Collider2D;
class Engine;
class Rigidbody2D;
}  // namespace engine

namespace engine::physics_detail {

struct Collider2DState {
  uint32_t id = 0;
  bool registered = false;
  bool pending = false;
  bool reported = false;
  Rigidbody2D* body = nullptr;
  b2Body* own = nullptr;  // a static collider's own Box2D body
  std::vector<b2Fixture*> fixtures;
  PoseWatch watch;  // up to the body's object, or the root
};

struct Body2DState {
  bool registered = false;
  bool reported = false;
  b2Body* body = nullptr;
  std::vector<Collider2D*> colliders;
  PoseWatch watch;
  glm::vec3 scale{1.0f};
};

// Every 2D fixture is a Box2D sensor: the world only finds overlaps. Bodies that follow
// their objects are Box2D dynamic bodies without gravity (Box2D pairs a static shape only
// with a dynamic one) moved to their object's pose before each step.
class World2D {
 public:
  World2D(Engine& engine, ContactLedger& ledger);
  ~World2D();
  World2D(const World2D&) = delete;
  World2D& operator=(const World2D&) = delete;

  uint32_t NextColliderId() { return registry_.NextColliderId(); }
  void AddCollider(Collider2D& collider) { registry_.AddCollider(collider); }
  void RemoveCollider(Collider2D& collider);
  void ColliderChanged(Collider2D& collider) { registry_.ColliderChanged(collider); }
  Rigidbody2D* FindBody(const Collider2D& collider) const;

  void AddBody(Rigidbody2D& body);
  void RemoveBody(Rigidbody2D& body);

  void Step(float step);
  void ResetPairs() { pairs_.Clear(); }

  int32_t bodyCount() const { return static_cast<int32_t>(registry_.bodies().size()); }
  int32_t colliderCount() const { return static_cast<int32_t>(registry_.colliders().size()); }
  int32_t touchingCount() const { return static_cast<int32_t>(pairs_.touching().size()); }

  static Collider2DState& StateOf(const Collider2D* collider);
  static Body2DState& StateOf(const Rigidbody2D* body);
  static bool IsRegistered(const Rigidbody2D* body);

 private:
  void MarkPending(Collider2D& collider) { registry_.MarkPending(collider); }
  void Attach(Collider2D& collider);
  void Detach(Collider2D& collider);
  // Adds the collider's fixtures to `body`; `relative` is the collider's pose in the body's
  // frame (positions in world units) and `scale` its lossy scale.
  void BuildFixtures(Collider2D& collider, b2Body& body, const Pose& relative,
                     const glm::vec3& scale);

  ContactLedger& ledger_;
  PairTracker pairs_;
  b2World world_;
  WorldRegistry<World2D, Collider2D, Rigidbody2D> registry_;
};

}  // namespace engine::physics_detail
