#pragma once

// The 3D world on Bullet. Internal to engine/physics: only the module's .cpp files include
// this header.

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/detail/ContactLedger.h"
#include "engine/physics/detail/PoseWatch.h"
#include "engine/physics/detail/WorldRegistry.h"

namespace engine {
class Collider;
class Engine;
class Joint;
class Rigidbody;
}  // namespace engine

namespace engine::physics_detail {

enum class Motion : uint8_t { Static, Kinematic, Dynamic };

struct BodyState;

// What a Bullet collision object stands for; it is the object's user pointer.
struct ProxyInfo {
  Motion motion = Motion::Static;
  bool trigger = false;
  bool solid = true;             // false for a body without solid colliders: it meets nothing
  bool surface = false;          // a triangle mesh or height field: meets solid colliders only
  uint32_t bodyId = 0;           // 0 for static colliders
  Collider* collider = nullptr;  // the one collider the object stands for, if one
  BodyState* body = nullptr;     // a compound body: its children name the colliders
  // How the object stood when the dispatcher last looked at it for a pair between two
  // objects that stand still (World3D::Dispatcher).
  struct Stance {
    uint64_t seenAt = 0;   // the dispatch that recorded it; 0: never
    uint64_t movedAt = 0;  // the last dispatch that found it changed
    btTransform pose = btTransform::getIdentity();
    const btCollisionShape* shape = nullptr;
    int activation = 0;
  } stance;
};

// A collider's shape in its own frame, before scale.
struct ShapeDesc {
  enum class Kind : uint8_t { None, Sphere, Box, Capsule, Mesh, HeightField };
  Kind kind = Kind::None;
  float radius = 0.0f;
  glm::vec3 size{0.0f};  // box: full edge lengths
  float height = 0.0f;   // capsule: end to end
  int axis = 1;          // capsule: 0, 1, 2 for X, Y, Z
  const std::vector<glm::vec3>* vertices = nullptr;
  const std::vector<int32_t>* triangles = nullptr;
  const std::vector<float>* heights = nullptr;
  int32_t columns = 0;
  int32_t rows = 0;
  glm::vec2 extent{0.0f};
};

// Hands a kinematic body's target pose to the world at the start of a step; the world
// derives the body's velocity from the move.
class TargetMotionState : public btMotionState {
 public:
  btTransform target = btTransform::getIdentity();
  void getWorldTransform(btTransform& transform) const override { transform = target; }
  void setWorldTransform(const btTransform& /*transform*/) override {}

  // Bullet's kinematic step for the body this moves: the velocities of the move from the
  // body's last pose to the target. Those of a body standing still depend on its pose and
  // the step alone; they are kept, so that a resting body gets the same ones without
  // deriving them again every step.
  void SaveKinematicState(btRigidBody& body, btScalar step);

 private:
  bool hasStill_ = false;
  btTransform still_;
  btScalar stillStep_ = 0.0f;
  btVector3 stillLinear_;
  btVector3 stillAngular_;
};

struct ColliderState {
  ColliderState();
  ~ColliderState();

  uint32_t id = 0;
  bool registered = false;    // live and known to the world
  bool pending = false;       // waits to be (re)attached at the next step
  bool reported = false;      // an error about this collider is in the log already
  Rigidbody* body = nullptr;  // the body it is attached to; null when static
  ProxyInfo proxy;
  PoseWatch watch;           // on a body: from the collider's object up to the body's object
  int32_t staticIndex = -1;  // a static collider's place in the world's list of them
  btTransform offset = btTransform::getIdentity();    // shape frame in the object's frame
  btTransform local = btTransform::getIdentity();     // on a body: in the body object's frame
  btTransform relative = btTransform::getIdentity();  // trigger on a body: in its mass frame
  glm::vec3 scale{1.0f};                              // the lossy scale the shape was built for
  float volume = 0.0f;                                // world units^3
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btTriangleInfoMap> edges;  // inner edges of a mesh or height field
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::vector<float> heights;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers on a body
  bool inWorld = false;
};

struct BodyState {
  BodyState(float mass, bool kinematic);
  ~BodyState();

  uint32_t id = 0;
  bool registered = false;
  bool inWorld = false;
  bool dirty = true;     // colliders, mass or kind changed: rebuilt at the next step
  bool reposed = false;  // only attached colliders moved: their places updated in the world
  TargetMotionState motion;
  btEmptyShape empty;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<Collider*> solids;    // attached solid colliders, in attach order
  std::vector<Collider*> children;  // those with a shape, in compound child order
  std::vector<Collider*> triggers;
  btTransform com = btTransform::getIdentity();  // mass frame in the object's frame
  btTransform comInverse = btTransform::getIdentity();
  btVector3 inertia{0, 0, 0};
  glm::vec3 scale{1.0f};  // the object's lossy scale the shapes were built for
  ProxyInfo proxy;
  PoseWatch watch;
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  glm::vec3 movePosition{0.0f};
  glm::quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool moved = false;  // moved by MovePosition/MoveRotation: writes its pose back
  btTransform lastGood = btTransform::getIdentity();
  bool reportedNonFinite = false;
  float dampingStep = 0.0f;  // the step length the damping factors were made for
  // Drawing between steps: the body's world transform as the last step began (after its
  // teleports), and whether it is drawn between that and where the step left it.
  btTransform stepFrom = btTransform::getIdentity();
  bool drawnBetween = false;
};

struct JointState {
  JointState();
  ~JointState();

  bool registered = false;
  bool reported = false;
  std::unique_ptr<btTypedConstraint> constraint;
  Rigidbody* a = nullptr;  // the bodies it was built between
  Rigidbody* b = nullptr;
  bool haveFrames = false;
  bool wantsBody = false;  // had a connected body when its frames were made
  btTransform frameA = btTransform::getIdentity();  // in A's object frame
  btTransform frameB = btTransform::getIdentity();  // in B's object frame, or the world's
};

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline btTransform ToBt(const Pose& pose) {
  return btTransform(ToBt(pose.rotation), ToBt(pose.position));
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

class World3D {
 public:
  World3D(Engine& engine, ContactLedger& ledger);
  ~World3D();
  World3D(const World3D&) = delete;
  World3D& operator=(const World3D&) = delete;

  glm::vec3 gravity() const { return gravity_; }
  void SetGravity(const glm::vec3& gravity);
  int32_t solverIterations() const;
  void SetSolverIterations(int32_t iterations);

  uint32_t NextColliderId() { return registry_.NextColliderId(); }
  void AddCollider(Collider& collider) { registry_.AddCollider(collider); }
  void RemoveCollider(Collider& collider);
  void ColliderChanged(Collider& collider) { registry_.ColliderChanged(collider); }
  // The nearest live Rigidbody on the collider's object or above it.
  Rigidbody* FindBody(const Collider& collider) const;

  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void BodyChanged(Rigidbody& body);
  // Applies a body's kind, mass and freeze flags to its Bullet body at once, so that
  // impulses given before the next step act on the new values.
  void ApplyBodyValues(Rigidbody& body);
  // Puts a body (and its object) at a pose at once, without sweeping.
  void Teleport(Rigidbody& body, const glm::vec3* position, const glm::quat* rotation);

  void AddJoint(Joint& joint);
  void RemoveJoint(Joint& joint);
  void JointChanged(Joint& joint);

  // One fixed step: take up changes, simulate, write poses back, turn pair changes into
  // events in the ledger.
  void Step(float step);
  // Draws each body the last step moved at `fraction` (0 to 1) of the way from its pose
  // before that step to its pose after it (Transform::SetDrawnPose). A body moved since
  // (a teleport, a reset) is drawn where it is.
  void PlaceDrawn(float fraction);
  void ResetPairs() { pairs_.Clear(); }

  int32_t bodyCount() const { return static_cast<int32_t>(registry_.bodies().size()); }
  int32_t colliderCount() const { return static_cast<int32_t>(registry_.colliders().size()); }
  int32_t jointCount() const;
  int32_t touchingCount() const { return static_cast<int32_t>(pairs_.touching().size()); }

  static ColliderState& StateOf(const Collider* collider);
  static BodyState& StateOf(const Rigidbody* body);
  static bool IsRegistered(const Rigidbody* body);

 private:
  class DynamicsWorld;
  class PairFilter;
  class Dispatcher;
  // A static collider in the world with its watch. They are kept together: all of them are
  // checked every step.
  struct StaticEntry {
    Collider* collider;
    PoseWatch watch;  // from the collider's object up to the root
  };

  void MarkPending(Collider& collider) { registry_.MarkPending(collider); }
  void Attach(Collider& collider);
  void Detach(Collider& collider);
  bool BuildShape(Collider& collider, const ShapeDesc& desc, const glm::vec3& scale);
  bool BuildAttached(Collider& collider, BodyState& body, const SceneObject& bodyObject);
  void MoveStatic(StaticEntry& entry);
  // Watches the transforms of an object and its parents (Transform::Watch).
  static void WatchChain(SceneObject& object);
  // Compares every static collider's chain with its watch and moves those that changed.
  void ScanStatics();
  void Rebuild(Rigidbody& body);
  // The mass frame, inertia and compound child places from the attached shapes' places.
  void PlaceChildren(BodyState& body, float mass);
  // Takes up moved attached colliders without taking the body out of the world, so that it
  // keeps its contacts (a board turning under a rider resting on the snow).
  void Repose(Rigidbody& body);
  // Whether an attached collider's shape still fits after its move (same scale); records
  // its new place in the body either way.
  bool TakeMove(Collider& collider, BodyState& body, const SceneObject& bodyObject);
  void TakeOutOfWorld(Rigidbody& body);
  void SyncBody(Rigidbody& body, float step);
  void Stop(Rigidbody& body);
  void WriteBack();
  void TryBuild(Joint& joint);
  void Unbuild(Joint& joint);
  void UnbuildJoints(const Rigidbody& body);
  void CollectContacts();
  void ReportOnce(bool& reported, const std::string& text) { registry_.ReportOnce(reported, text); }

  Engine& engine_;
  ContactLedger& ledger_;
  PairTracker pairs_;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> boxSphere_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereSphere_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  class Solver;
  std::unique_ptr<Solver> solver_;
  std::unique_ptr<PairFilter> filter_;
  std::unique_ptr<DynamicsWorld> world_;
  btDiscreteDynamicsWorld* bullet_ = nullptr;  // world_, as Bullet's own type
  std::unique_ptr<btRigidBody> fixedBody_;     // the world side of joints without a second body
  btEmptyShape fixedShape_;
  glm::vec3 gravity_;

  WorldRegistry<World3D, Collider, Rigidbody> registry_;
  // Registration order: every pass over them is deterministic.
  std::vector<StaticEntry> statics_;
  uint64_t staticsScannedAt_ = ~uint64_t{0};  // Transform::watchedChanges() at the last scan
  std::vector<btCollisionObject*> bodyTriggers_;  // trigger objects that move with bodies
  std::vector<Joint*> joints_;
  struct Writer {
    size_t depth;
    Rigidbody* body;
  };
  std::vector<Writer> writers_;
  std::vector<Rigidbody*> drawn_;  // the bodies the last step moved, parents first
  uint32_t lastBodyId_ = 0;
};

}  // namespace engine::physics_detail
