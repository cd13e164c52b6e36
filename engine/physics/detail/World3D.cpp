#include "engine/physics/detail/World3D.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSphereSphereCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_detail {

namespace {

constexpr float kBoxMargin = 0.04f;  // world units, inside the box's faces

const ProxyInfo* InfoOf(const btCollisionObject* object) {
  return static_cast<const ProxyInfo*>(object->getUserPointer());
}

float MaxAbs(const glm::vec3& v) {
  return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// Contacts with the inside edges of a triangle surface get the face's normal, so that a
// ball rolling across a flat mesh does not hop at every edge.
bool SmoothInnerEdges(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int part0,
                      int index0, const btCollisionObjectWrapper* wrap1, int part1, int index1) {
  constexpr int kBothSides = BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED;
  if (wrap0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(point, wrap0, wrap1, part0, index0, kBothSides);
  } else if (wrap1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    btAdjustInternalEdgeContacts(point, wrap1, wrap0, part1, index1, kBothSides);
  }
  return false;
}

// A shape of a body whose bounding box reaches the contact distance beyond its surface.
// Bullet tests each part of a compound body against the other object's box with no room to
// spare: a part resting a hair above a surface (solver rounding is enough) would lose its
// contact for a whole step, fall freely into the surface and be pushed out again, a hop.
// Bodies of one shape get that room from the broadphase; round parts (spheres, capsules)
// get it here.
template <class Shape>
class ContactRoomShape : public Shape {
 public:
  using Shape::Shape;
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    Shape::getAabb(t, aabbMin, aabbMax);
    const btVector3 room(gContactBreakingThreshold, gContactBreakingThreshold,
                         gContactBreakingThreshold);
    aabbMin -= room;
    aabbMax += room;
  }
};

btVector3 VelocityAt(const btCollisionObject* object, const btVector3& point) {
  const btRigidBody* body = btRigidBody::upcast(object);
  if (!body) return btVector3(0, 0, 0);
  return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// Two spheres, Bullet's way, with a shortcut when one is a trigger. Bullet empties a sphere
// pair's manifold at every test and gives it one point when the spheres touch; of a
// trigger's manifold only whether it holds a point is read (and the point's part indices,
// which stay those of this pair). So while the pair keeps touching, its point is kept as it
// is instead of being made again.
class SphereSphere : public btSphereSphereCollisionAlgorithm {
 public:
  SphereSphere(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* a,
               const btCollisionObjectWrapper* b)
      : btSphereSphereCollisionAlgorithm(nullptr, info, a, b) {
    btPersistentManifold* own[1];
    btManifoldArray found;
    found.initializeFromBuffer(own, 0, 1);
    getAllContactManifolds(found);
    manifold_ = found.size() == 1 ? found[0] : nullptr;
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* result) override {
    if (!manifold_ || (a->getCollisionObject()->hasContactResponse() &&
                       b->getCollisionObject()->hasContactResponse())) {
      btSphereSphereCollisionAlgorithm::processCollision(a, b, info, result);
      return;
    }
    // btSphereSphereCollisionAlgorithm::processCollision's own arithmetic.
    result->setPersistentManifold(manifold_);
    const auto& sphereA = static_cast<const btSphereShape&>(*a->getCollisionShape());
    const auto& sphereB = static_cast<const btSphereShape&>(*b->getCollisionShape());
    const btVector3 diff = a->getWorldTransform().getOrigin() - b->getWorldTransform().getOrigin();
    const btScalar length = diff.length();
    const btScalar radiusA = sphereA.getRadius();
    const btScalar radiusB = sphereB.getRadius();
    const bool touching = !(length > radiusA + radiusB + result->m_closestPointDistanceThreshold);
    if (touching && manifold_->getNumContacts() > 0) return;
    manifold_->clearManifold();
    if (!touching) return;
    btVector3 normal(1, 0, 0);
    if (length > SIMD_EPSILON) normal = diff / length;
    const btVector3 onB = b->getWorldTransform().getOrigin() + radiusB * normal;
    result->addContactPoint(normal, onB, length - (radiusA + radiusB));
  }

  struct CreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override {
      void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereSphere));
      return new (memory) SphereSphere(info, a, b);
    }
  };

 private:
  btPersistentManifold* manifold_ = nullptr;
};

}  // namespace

ColliderState::ColliderState() = default;
ColliderState::~ColliderState() = default;

// ---- the Bullet world ------------------------------------------------------------------

// Takes the contacts of each step just before the solver resolves them, while the bodies
// still move at the speeds they met with.
class World3D::DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(World3D& owner, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), owner_(owner) {}

  // Any change to the world's objects: the islands visit all of them at the next step.
  void addCollisionObject(
      btCollisionObject* object, int group = btBroadphaseProxy::StaticFilter,
      int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter) override {
    islandsKnown_ = false;
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  }
  void removeCollisionObject(btCollisionObject* object) override {
    islandsKnown_ = false;
    btDiscreteDynamicsWorld::removeCollisionObject(object);
  }
  void removeRigidBody(btRigidBody* body) override {
    islandsKnown_ = false;
    btDiscreteDynamicsWorld::removeRigidBody(body);
  }

  // Only moving objects, in a fixed order: static boxes are updated when they are moved,
  // and visiting hundreds of them every step costs more than the moving ones.
  void updateAabbs() override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->isActive()) UpdateAabb(*m_nonStaticRigidBodies[i]);
    for (btCollisionObject* trigger : owner_.bodyTriggers_)
      if (trigger->isActive()) UpdateAabb(*trigger);
  }

 protected:
  // Sleeping bodies stand still (Bullet zeroes their velocities when they fall asleep):
  // only awake ones are damped and predicted.
  void predictUnconstraintMotion(btScalar step) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(step);
      body->predictIntegratedTransform(step, body->getInterpolationWorldTransform());
    }
  }

  // Bodies switch kind only out of the world, so the kinematic ones are all in this list.
  void saveKinematicState(btScalar step) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
      // Every kinematic body of this world is moved by its own TargetMotionState.
      if (auto* motion = static_cast<TargetMotionState*>(body->getMotionState())) {
        motion->SaveKinematicState(*body, step);
      } else {
        body->saveKinematicState(step);
      }
    }
  }

  void solveConstraints(btContactSolverInfo& info) override {
    owner_.CollectContacts();
    btDiscreteDynamicsWorld::solveConstraints(info);
  }

  // Bullet's islands visit every collision object each step: they number the dynamic ones
  // and give every static collider the island tag, companion id and hit fraction it was
  // given the step before (nothing else writes those of a static collision object). Once a
  // step has done that, the steps until the world's objects change visit the others alone,
  // in the same order and with the same indices.
  void calculateSimulationIslands() override {
    if (!islandsKnown_) {
      btDiscreteDynamicsWorld::calculateSimulationIslands();
      islandObjects_.clear();
      for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* object = m_collisionObjects[i];
        const bool staticCollider =
            object->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT &&
            object->isStaticObject() && !object->isKinematicObject();
        if (!staticCollider) islandObjects_.push_back({object, i});
      }
      islandsKnown_ = true;
      return;
    }
    // btSimulationIslandManager::updateActivationState, then btDiscreteDynamicsWorld's
    // unions, then storeIslandActivationState, over those objects.
    btSimulationIslandManager& islands = *getSimulationIslandManager();
    int index = 0;
    for (const IslandObject& entry : islandObjects_) {
      btCollisionObject* object = entry.object;
      if (!object->isStaticOrKinematicObject()) object->setIslandTag(index++);
      object->setCompanionId(-1);
      object->setHitFraction(btScalar(1.));
    }
    islands.initUnionFind(index);
    islands.findUnions(getDispatcher(), this);
    btUnionFind& unions = islands.getUnionFind();
    auto moving = [](const btCollisionObject* object) {
      return object && !object->isStaticOrKinematicObject();
    };
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
      const btPersistentManifold* manifold = m_predictiveManifolds[i];
      if (moving(manifold->getBody0()) && moving(manifold->getBody1()))
        unions.unite(manifold->getBody0()->getIslandTag(), manifold->getBody1()->getIslandTag());
    }
    for (int i = 0; i < m_constraints.size(); ++i) {
      const btTypedConstraint* constraint = m_constraints[i];
      if (!constraint->isEnabled()) continue;
      const btRigidBody* a = &constraint->getRigidBodyA();
      const btRigidBody* b = &constraint->getRigidBodyB();
      if (moving(a) && moving(b)) unions.unite(a->getIslandTag(), b->getIslandTag());
    }
    index = 0;
    for (const IslandObject& entry : islandObjects_) {
      btCollisionObject* object = entry.object;
      if (!object->isStaticOrKinematicObject()) {
        object->setIslandTag(unions.find(index));
        unions.getElement(index).m_sz = entry.index;
        object->setCompanionId(-1);
        ++index;
      } else {
        object->setIslandTag(-1);
        object->setCompanionId(-2);
      }
    }
  }

 private:
  // updateSingleAabb, with a shortcut for a box that is what it was: the broadphase would
  // find that its tree leaf still holds it and only mark it as updated in this round (the
  // mark keeps it in the tree of moving objects). Other boxes go the whole way.
  void UpdateAabb(btCollisionObject& object) {
    btVector3 low;
    btVector3 high;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    const btVector3 room(gContactBreakingThreshold, gContactBreakingThreshold,
                         gContactBreakingThreshold);
    low -= room;
    high += room;
    auto* proxy = static_cast<btDbvtProxy*>(object.getBroadphaseHandle());
    btDbvtBroadphase& broadphase = *owner_.broadphase_;
    const bool same =
        proxy && proxy->stage != btDbvtBroadphase::STAGECOUNT &&
        std::memcmp(low.m_floats, proxy->m_aabbMin.m_floats, 3 * sizeof(btScalar)) == 0 &&
        std::memcmp(high.m_floats, proxy->m_aabbMax.m_floats, 3 * sizeof(btScalar)) == 0 &&
        (high - low).length2() < btScalar(1e12) &&
        proxy->leaf->volume.Contain(btDbvtVolume::FromMM(low, high));
    if (!same) {
      updateSingleAabb(&object);
      return;
    }
    // btDbvtBroadphase::setAabb's own steps for a box its leaf contains: counted as an update
    // call, moved to the head of this round's list.
    ++broadphase.m_updates_call;
    btDbvtProxy*& from = broadphase.m_stageRoots[proxy->stage];
    if (proxy->links[0]) {
      proxy->links[0]->links[1] = proxy->links[1];
    } else {
      from = proxy->links[1];
    }
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    proxy->m_aabbMin = low;
    proxy->m_aabbMax = high;
    proxy->stage = broadphase.m_stageCurrent;
    btDbvtProxy*& to = broadphase.m_stageRoots[broadphase.m_stageCurrent];
    proxy->links[0] = nullptr;
    proxy->links[1] = to;
    if (to) to->links[0] = proxy;
    to = proxy;
  }

  struct IslandObject {
    btCollisionObject* object;
    int index;  // in the world's array of collision objects
  };
  World3D& owner_;
  bool islandsKnown_ = false;
  std::vector<IslandObject> islandObjects_;
};

// The solver's working arrays grow to the largest step seen; sized up front for a busy level
// so that steps do not allocate when the number of contacts peaks.
class World3D::Solver : public btSequentialImpulseConstraintSolver {
 public:
  Solver() {
    m_tmpSolverBodyPool.reserve(128);
    m_tmpSolverContactConstraintPool.reserve(512);
    m_tmpSolverContactFrictionConstraintPool.reserve(1024);
    m_tmpSolverNonContactConstraintPool.reserve(256);
    m_orderTmpConstraintPool.reserve(512);
    m_orderNonContactConstraintPool.reserve(256);
    m_orderFrictionConstraintPool.reserve(1024);
    m_tmpConstraintSizesPool.reserve(64);
  }
};

// Passes over the pairs whose test could not change anything: a trigger against another
// object, neither of them moved by the solver (static or kinematic), both standing as they
// stood at the last dispatch, one a sphere and the other convex. Bullet tests those with one
// contact point computed from the two poses alone, and a manifold tested again at the poses
// of its last test keeps the points it has (the new point replaces its equal); only the
// points' ages would grow, and nothing reads a trigger's points but whether there are any.
// The pair stays where it is in the broadphase's list, so every other pair keeps its order.
class World3D::Dispatcher : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* configuration)
      : btCollisionDispatcher(configuration) {
    setNearCallback(&NearCallback);
  }

  // Counts the dispatches, one a step; a pair's two sides are compared with how they stood at
  // the one before.
  void BeginDispatch() { ++dispatch_; }

 private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info) {
    // A pair without an algorithm is new at this dispatch: it is tested.
    if (pair.m_algorithm && static_cast<Dispatcher&>(dispatcher).StandsStill(pair)) return;
    defaultNearCallback(pair, dispatcher, info);
  }

  bool StandsStill(const btBroadphasePair& pair) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject()) return false;
    if (a->hasContactResponse() && b->hasContactResponse()) return false;
    const btCollisionShape* shapeA = a->getCollisionShape();
    const btCollisionShape* shapeB = b->getCollisionShape();
    const bool onePoint =
        (shapeA->getShapeType() == SPHERE_SHAPE_PROXYTYPE && shapeB->isConvex()) ||
        (shapeB->getShapeType() == SPHERE_SHAPE_PROXYTYPE && shapeA->isConvex());
    if (!onePoint) return false;
    auto* infoA = static_cast<ProxyInfo*>(a->getUserPointer());
    auto* infoB = static_cast<ProxyInfo*>(b->getUserPointer());
    if (!infoA || !infoB) return false;
    // Both are brought up to date, so that each is known at the next dispatch.
    const bool stillA = Still(*a, infoA->stance);
    const bool stillB = Still(*b, infoB->stance);
    return stillA && stillB;
  }

  // Whether the object stands as it stood at the last dispatch: pose, shape and activation
  // (which decides whether the pair is tested at all).
  bool Still(const btCollisionObject& object, ProxyInfo::Stance& stance) const {
    if (stance.seenAt != dispatch_) {
      const bool same = stance.seenAt + 1 == dispatch_ && stance.seenAt != 0 &&
                        SameBits(stance.pose, object.getWorldTransform()) &&
                        stance.shape == object.getCollisionShape() &&
                        stance.activation == object.getActivationState();
      if (!same) {
        stance.movedAt = dispatch_;
        stance.pose = object.getWorldTransform();
        stance.shape = object.getCollisionShape();
        stance.activation = object.getActivationState();
      }
      stance.seenAt = dispatch_;
    }
    return stance.movedAt != dispatch_;
  }

  uint64_t dispatch_ = 0;
};

// Which pairs of objects are tested at all: never two parts of one body, never two static
// colliders; a trigger meets anything but a triangle surface if one side moves, solid
// colliders meet if one side is dynamic. (Testing a trigger against every triangle under it
// in every step would cost more than the rest of the step; the course surface is solid.)
class World3D::PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                               btBroadphaseProxy* proxy1) const override {
    const ProxyInfo* a = InfoOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    const ProxyInfo* b = InfoOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    if (!a || !b || !a->solid || !b->solid) return false;
    if (a->bodyId != 0 && a->bodyId == b->bodyId) return false;
    if ((a->surface && b->trigger) || (b->surface && a->trigger)) return false;
    if (a->trigger || b->trigger) return a->motion != Motion::Static || b->motion != Motion::Static;
    return a->motion == Motion::Dynamic || b->motion == Motion::Dynamic;
  }
};

World3D::World3D(Engine& engine, ContactLedger& ledger)
    : engine_(engine),
      ledger_(ledger),
      pairs_(false, &decltype(registry_)::SideOf),
      gravity_(PhysicsSettings::kDefaultGravity),
      registry_(engine, 512, 64) {
  // Pools for the pairs a level keeps touching at once (a few hundred); more spill to the
  // heap. Bullet's own default reserves four times as many, about 4 MB.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  configuration_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<Dispatcher>(configuration_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<Solver>();
  filter_ = std::make_unique<PairFilter>();
  world_ = std::make_unique<DynamicsWorld>(*this, dispatcher_.get(), broadphase_.get(),
                                           solver_.get(), configuration_.get());
  bullet_ = world_.get();
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  // Bullet's hook for new contact points is process-wide; it only runs for objects flagged
  // for it (our triangle surfaces) and every world installs the same function.
  gContactAddedCallback = &SmoothInnerEdges;
  // Spheres against boxes by the exact test rather than Bullet's default iterative one,
  // whose contact normals on a large box (the course) are off by a few thousandths: at
  // riding speed that tilt alone turns into a vertical jitter of the rider.
  sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_->m_swapped = true;
  dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           sphereBox_.get());
  dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                           boxSphere_.get());
  sphereSphere_ = std::make_unique<SphereSphere::CreateFunc>();
  dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                           sphereSphere_.get());
  // Static objects are asleep and keep their boxes; moved ones are updated one by one.
  world_->setForceUpdateAllAabbs(false);
  // No swept boxes: nothing uses continuous collision, and larger boxes only mean more
  // pairs and more triangles to test.
  world_->getDispatchInfo().m_useContinuous = false;
  world_->setGravity(ToBt(gravity_));
  world_->getSolverInfo().m_numIterations = PhysicsSettings::kDefaultSolverIterations;
  // Penetration is resolved by moving bodies apart, never by giving them speed: a body
  // pushed out of a surface would otherwise leave it upwards (a rider measured airborne).
  // Most of a penetration goes in one step: a rider landing from a jump sinks into the snow
  // for a frame or two, not for a third of a second.
  world_->getSolverInfo().m_splitImpulse = 1;
  world_->getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0f;
  world_->getSolverInfo().m_erp2 = 0.8f;
  btRigidBody::btRigidBodyConstructionInfo fixed(0.0f, nullptr, &fixedShape_);
  fixedBody_ = std::make_unique<btRigidBody>(fixed);
  writers_.reserve(64);
  drawn_.reserve(64);
}

World3D::~World3D() {
  // Components leave before their systems; anything still here goes without Bullet's help.
  for (int i = world_->getNumConstraints() - 1; i >= 0; --i)
    world_->removeConstraint(world_->getConstraint(i));
  for (int i = world_->getNumCollisionObjects() - 1; i >= 0; --i)
    world_->removeCollisionObject(world_->getCollisionObjectArray()[i]);
}

void World3D::SetGravity(const glm::vec3& gravity) {
  gravity_ = gravity;
  world_->setGravity(ToBt(gravity));
  // The world sets awake bodies only; sleeping ones need it for when they wake.
  for (Rigidbody* body : registry_.bodies()) {
    BodyState& b = StateOf(body);
    if (body->useGravity() && !body->isKinematic()) b.body->setGravity(ToBt(gravity));
  }
}

int32_t World3D::solverIterations() const {
  return world_->getSolverInfo().m_numIterations;
}

void World3D::SetSolverIterations(int32_t iterations) {
  world_->getSolverInfo().m_numIterations = std::max(1, iterations);
}

int32_t World3D::jointCount() const {
  return world_->getNumConstraints();
}

ColliderState& World3D::StateOf(const Collider* collider) {
  return *collider->state_;
}
BodyState& World3D::StateOf(const Rigidbody* body) {
  // Made when the body is created; state() makes it for one that was not (yet).
  return body->state_ ? *body->state_ : body->state();
}
bool World3D::IsRegistered(const Rigidbody* body) {
  return body->state_ && body->state_->registered;
}

// ---- colliders -------------------------------------------------------------------------

Rigidbody* World3D::FindBody(const Collider& collider) const {
  return registry_.FindBody(collider);
}

void World3D::RemoveCollider(Collider& collider) {
  Detach(collider);
  registry_.RemoveCollider(collider);
  pairs_.Forget(collider, ledger_);
}

bool World3D::BuildShape(Collider& collider, const ShapeDesc& desc, const glm::vec3& scale) {
  ColliderState& s = StateOf(&collider);
  const glm::vec3 size = glm::abs(scale);
  s.shape.reset();
  s.edges.reset();
  s.mesh.reset();
  s.scale = scale;
  s.volume = 0.0f;
  glm::vec3 shift(0.0f);  // from the object's origin to the shape's, in the object's axes
  auto fail = [&](const char* why) {
    ReportOnce(s.reported, fmt::format("{} on \"{}\" {}; it is left out of the physics world",
                                       collider.GetType().name, collider.object().Path(), why));
    return false;
  };
  constexpr float kPi = std::numbers::pi_v<float>;
  switch (desc.kind) {
    case ShapeDesc::Kind::None:
      return fail("has no shape");
    case ShapeDesc::Kind::Sphere: {
      const float r = desc.radius * MaxAbs(scale);
      if (!(r > 0.0f)) return fail("has a radius (times its scale) that is not above zero");
      s.shape = std::make_unique<ContactRoomShape<btSphereShape>>(r);
      s.volume = 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeDesc::Kind::Box: {
      const glm::vec3 half = 0.5f * desc.size * size;
      if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f))
        return fail("has a size (times its scale) that is not above zero");
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // The margin lies inside the faces; a thin box gets a thinner one.
      box->setMargin(std::min(kBoxMargin, 0.2f * std::min({half.x, half.y, half.z})));
      s.shape = std::move(box);
      s.volume = 8.0f * half.x * half.y * half.z;
      break;
    }
    case ShapeDesc::Kind::Capsule: {
      const int axis = std::clamp(desc.axis, 0, 2);
      const float across = std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
      const float r = desc.radius * across;
      if (!(r > 0.0f)) return fail("has a radius (times its scale) that is not above zero");
      const float length = std::max(0.0f, desc.height * size[axis] - 2.0f * r);
      if (axis == 0) {
        s.shape = std::make_unique<ContactRoomShape<btCapsuleShapeX>>(r, length);
      } else if (axis == 1) {
        s.shape = std::make_unique<ContactRoomShape<btCapsuleShape>>(r, length);
      } else {
        s.shape = std::make_unique<ContactRoomShape<btCapsuleShapeZ>>(r, length);
      }
      s.volume = kPi * r * r * length + 4.0f / 3.0f * kPi * r * r * r;
      break;
    }
    case ShapeDesc::Kind::Mesh: {
      const auto& vertices = *desc.vertices;
      const auto& triangles = *desc.triangles;
      if (triangles.empty() || triangles.size() % 3 != 0)
        return fail("needs three indices per triangle");
      for (int32_t index : triangles)
        if (index < 0 || static_cast<size_t>(index) >= vertices.size())
          return fail("has a triangle index out of range");
      s.meshVertices.clear();
      for (const glm::vec3& v : vertices) {
        const glm::vec3 scaled = v * scale;
        s.meshVertices.insert(s.meshVertices.end(), {scaled.x, scaled.y, scaled.z});
      }
      s.meshIndices.assign(triangles.begin(), triangles.end());
      s.mesh = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(triangles.size() / 3), s.meshIndices.data(),
          static_cast<int>(3 * sizeof(int)), static_cast<int>(vertices.size()),
          s.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      auto mesh = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true, true);
      s.edges = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(mesh.get(), s.edges.get());
      s.shape = std::move(mesh);
      break;
    }
    case ShapeDesc::Kind::HeightField: {
      const int32_t columns = desc.columns;
      const int32_t rows = desc.rows;
      if (columns < 2 || rows < 2) return fail("needs at least 2 columns and 2 rows");
      if (desc.heights->size() != static_cast<size_t>(columns) * static_cast<size_t>(rows))
        return fail("needs columns * rows heights");
      if (!(desc.extent.x > 0.0f && desc.extent.y > 0.0f))
        return fail("has a size (times its scale) that is not above zero");
      s.heights = *desc.heights;
      const auto [low, high] = std::minmax_element(s.heights.begin(), s.heights.end());
      const float minHeight = *low;
      const float maxHeight = *high;
      auto field = std::make_unique<btHeightfieldTerrainShape>(columns, rows, s.heights.data(),
                                                               minHeight, maxHeight, 2, false);
      const glm::vec3 spacing(desc.extent.x / static_cast<float>(columns - 1) * size.x,
                              desc.extent.y / static_cast<float>(rows - 1) * size.y, size.z);
      field->setLocalScaling(ToBt(spacing));
      s.edges = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(field.get(), s.edges.get());
      s.shape = std::move(field);
      // Bullet centres the grid on its bounding box; the first sample sits at the origin.
      shift = glm::vec3(0.5f * desc.extent.x * size.x, 0.5f * desc.extent.y * size.y,
                        0.5f * (minHeight + maxHeight) * size.z);
      break;
    }
  }
  s.offset = btTransform(btQuaternion::getIdentity(), ToBt(scale * collider.center() + shift));
  return true;
}

void World3D::Attach(Collider& collider) {
  ColliderState& s = StateOf(&collider);
  Detach(collider);
  ShapeDesc desc;
  collider.DescribeShape(desc);
  Rigidbody* body = FindBody(collider);
  s.proxy = ProxyInfo();
  s.proxy.trigger = collider.isTrigger();
  s.proxy.collider = &collider;
  if (body) {
    if (desc.kind == ShapeDesc::Kind::Mesh || desc.kind == ShapeDesc::Kind::HeightField) {
      ReportOnce(
          s.reported,
          fmt::format("{} on \"{}\" is static only and cannot move with the Rigidbody on "
                      "\"{}\"; it is left out of the physics world",
                      collider.GetType().name, collider.object().Path(), body->object().Path()));
      return;
    }
    BodyState& b = StateOf(body);
    s.body = body;
    (collider.isTrigger() ? b.triggers : b.solids).push_back(&collider);
    b.dirty = true;  // shapes and poses are made with the body's
    return;
  }
  s.proxy.surface = desc.kind == ShapeDesc::Kind::Mesh || desc.kind == ShapeDesc::Kind::HeightField;
  StaticEntry entry{&collider, PoseWatch()};
  const Pose pose = entry.watch.Record(collider.object(), nullptr);
  WatchChain(collider.object());
  if (!BuildShape(collider, desc, pose.scale)) return;
  if (!s.object) s.object = std::make_unique<btCollisionObject>();
  btCollisionObject& object = *s.object;
  object.setCollisionShape(s.shape.get());
  object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (collider.isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0) |
                           (s.edges ? btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK : 0));
  object.setUserPointer(&s.proxy);
  object.setWorldTransform(ToBt(pose) * s.offset);
  world_->addCollisionObject(&object);
  // Static objects sleep: they are only tested against moving ones.
  object.forceActivationState(ISLAND_SLEEPING);
  s.inWorld = true;
  s.staticIndex = static_cast<int32_t>(statics_.size());
  statics_.push_back(std::move(entry));
}

void World3D::Detach(Collider& collider) {
  ColliderState& s = StateOf(&collider);
  if (s.inWorld) {
    world_->removeCollisionObject(s.object.get());
    if (s.body) std::erase(bodyTriggers_, s.object.get());
    s.inWorld = false;
  }
  if (s.staticIndex >= 0) {
    const auto index = static_cast<size_t>(s.staticIndex);
    if (index + 1 != statics_.size()) {
      statics_[index] = std::move(statics_.back());
      StateOf(statics_[index].collider).staticIndex = s.staticIndex;
    }
    statics_.pop_back();
    s.staticIndex = -1;
  }
  if (Rigidbody* body = s.body) {
    BodyState& b = StateOf(body);
    if (std::find(b.solids.begin(), b.solids.end(), &collider) != b.solids.end()) {
      // The body's shape still points at this collider's: take it out of the world and let
      // go of the compound before the shape can go.
      TakeOutOfWorld(*body);
      b.body->setCollisionShape(&b.empty);
      b.compound.reset();
      b.children.clear();
      std::erase(b.solids, &collider);
    }
    std::erase(b.triggers, &collider);
    b.dirty = true;
    s.body = nullptr;
  }
  s.watch.Forget();
}

bool World3D::BuildAttached(Collider& collider, BodyState& body, const SceneObject& bodyObject) {
  ColliderState& s = StateOf(&collider);
  ShapeDesc desc;
  collider.DescribeShape(desc);
  const Pose relative = s.watch.Record(collider.object(), &bodyObject);
  if (!BuildShape(collider, desc, body.scale * relative.scale)) return false;
  s.local = btTransform(ToBt(relative.rotation), ToBt(body.scale * relative.position)) * s.offset;
  return true;
}

bool World3D::TakeMove(Collider& collider, BodyState& body, const SceneObject& bodyObject) {
  ColliderState& s = StateOf(&collider);
  const Pose relative = s.watch.Record(collider.object(), &bodyObject);
  if (!s.shape || !SameBits(body.scale * relative.scale, s.scale)) return false;
  s.local = btTransform(ToBt(relative.rotation), ToBt(body.scale * relative.position)) * s.offset;
  return true;
}

void World3D::WatchChain(SceneObject& object) {
  for (SceneObject* o = &object; o; o = o->parent()) o->transform().Watch();
}

void World3D::MoveStatic(StaticEntry& entry) {
  ColliderState& s = StateOf(entry.collider);
  const Pose pose = entry.watch.Record(entry.collider->object(), nullptr);
  WatchChain(entry.collider->object());  // it may have new parents
  if (!std::isfinite(pose.position.x + pose.position.y + pose.position.z + pose.rotation.x +
                     pose.rotation.y + pose.rotation.z + pose.rotation.w)) {
    ReportOnce(s.reported,
               fmt::format("{} on \"{}\" was moved to a non-finite pose; it stays where it was",
                           entry.collider->GetType().name, entry.collider->object().Path()));
    return;
  }
  if (!SameBits(pose.scale, s.scale)) {
    MarkPending(*entry.collider);  // a new shape: attached again after this pass
    return;
  }
  s.object->setWorldTransform(ToBt(pose) * s.offset);
  world_->updateSingleAabb(s.object.get());
}

// ---- the step --------------------------------------------------------------------------

void World3D::ScanStatics() {
  // The scan waits on memory (each object's transform); fetch a few objects ahead.
  constexpr size_t kAhead = 6;
  // Every static watch was recorded as things stood at the end of a pass (or at its attach,
  // just now): once one is found unchanged, a sibling after it (same parent, same depth)
  // needs only its own link compared. Most statics are children of a level's root.
  const SceneObject* unchangedParent = nullptr;
  size_t unchangedDepth = 0;
  for (size_t i = 0; i < statics_.size(); ++i) {
    if (i + kAhead < statics_.size()) {
      const SceneObject* ahead = statics_[i + kAhead].watch.subject();
      __builtin_prefetch(ahead);  // its parent link
      __builtin_prefetch(&ahead->transform());
    }
    StaticEntry& entry = statics_[i];
    const SceneObject& subject = *entry.watch.subject();
    const SceneObject* parent = subject.parent();
    const bool changed = parent && parent == unchangedParent &&
                                 entry.watch.depth() == unchangedDepth
                             ? entry.watch.OwnLinkChanged(subject, subject.transform(), parent)
                             : entry.watch.Changed(subject, nullptr);
    if (changed) {
      unchangedParent = nullptr;
      MoveStatic(entry);
    } else {
      unchangedParent = parent;
      unchangedDepth = entry.watch.depth();
    }
  }
}

void World3D::Step(float step) {
  // Attachments first (in the order they were asked for), then moved colliders, then the
  // bodies they mark, then joints between bodies that are in the world.
  registry_.AttachPending([this](Collider& collider) { Attach(collider); });
  // Every static collider's chain is watched: while no watched transform changed since the
  // last scan, no static collider moved, and the scan would find nothing.
  const uint64_t watchedChanges = Transform::watchedChanges();
  if (watchedChanges != staticsScannedAt_) {
    staticsScannedAt_ = watchedChanges;
    ScanStatics();
  }
  for (Rigidbody* body : registry_.bodies()) {
    BodyState& b = StateOf(body);
    for (const std::vector<Collider*>* list : {&b.solids, &b.triggers})
      for (Collider* collider : *list)
        if (!b.dirty && StateOf(collider).watch.Changed(collider->object(), &body->object())) {
          if (TakeMove(*collider, b, body->object())) {
            b.reposed = true;
          } else {
            b.dirty = true;
          }
        }
  }
  // A static collider whose scale changed asked to be attached again.
  registry_.AttachPending([this](Collider& collider) { Attach(collider); });
  for (Rigidbody* body : registry_.bodies()) {
    if (StateOf(body).dirty) {
      Rebuild(*body);
    } else if (StateOf(body).reposed) {
      Repose(*body);
    }
    SyncBody(*body, step);
  }
  for (Joint* joint : joints_)
    if (!joint->state_->constraint) TryBuild(*joint);

  dispatcher_->BeginDispatch();
  world_->stepSimulation(step, 0, step);
  WriteBack();
  pairs_.Commit(ledger_);
}

void World3D::CollectContacts() {
  std::vector<PairRecord>& out = pairs_.collecting();
  out.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* manifold = dispatcher_->getManifoldByIndexInternal(i);
    const int count = manifold->getNumContacts();
    if (count == 0) continue;
    const ProxyInfo* info0 = InfoOf(manifold->getBody0());
    const ProxyInfo* info1 = InfoOf(manifold->getBody1());
    if (!info0 || !info1) continue;
    // A compound body's manifolds each belong to one of its parts; the point says which.
    auto colliderOf = [](const ProxyInfo& info, int index) -> Collider* {
      if (info.collider) return info.collider;
      if (info.body && index >= 0 && static_cast<size_t>(index) < info.body->children.size())
        return info.body->children[static_cast<size_t>(index)];
      return nullptr;
    };
    const btManifoldPoint& first = manifold->getContactPoint(0);
    Collider* c0 = colliderOf(*info0, first.m_index0);
    Collider* c1 = colliderOf(*info1, first.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    const uint32_t id0 = StateOf(c0).id;
    const uint32_t id1 = StateOf(c1).id;
    const bool swap = id1 < id0;  // the record's `a` is the lower id
    PairRecord& record = out.emplace_back();
    record.key = PairKey(id0, id1);
    record.a = swap ? c1 : c0;
    record.b = swap ? c0 : c1;
    record.trigger = info0->trigger || info1->trigger;
    if (record.trigger) continue;

    // Materials every step (either may have changed); the contact only when it begins.
    const float friction = PhysicsMaterial::CombineFriction(c0->material(), c1->material());
    const float bounce = PhysicsMaterial::CombineBounciness(c0->material(), c1->material());
    for (int k = 0; k < count; ++k) {
      btManifoldPoint& point = manifold->getContactPoint(k);
      point.m_combinedFriction = friction;
      point.m_combinedRestitution = bounce;
    }
    if (pairs_.WasTouchingSolid(record.key)) continue;
    ContactData& data = pairs_.AddContact(record);
    for (int k = 0; k < count && k < Collision::kMaxContacts; ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      ContactPoint& contact = data.points[static_cast<size_t>(k)];
      contact.point = ToGlm((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
      // Bullet's normal points from body 1 towards body 0.
      contact.normal = ToGlm(swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB);
      contact.separation = point.getDistance();
    }
    data.count = std::min(count, Collision::kMaxContacts);
    // Deepest first.
    for (int k = 1; k < data.count; ++k)
      for (int m = k; m > 0 && data.points[static_cast<size_t>(m)].separation <
                                   data.points[static_cast<size_t>(m - 1)].separation;
           --m)
        std::swap(data.points[static_cast<size_t>(m)], data.points[static_cast<size_t>(m - 1)]);
    const btVector3 at = ToBt(data.points[0].point);
    const btVector3 v0 = VelocityAt(manifold->getBody0(), at);
    const btVector3 v1 = VelocityAt(manifold->getBody1(), at);
    data.relativeVelocity = ToGlm(swap ? v1 - v0 : v0 - v1);
  }
}

}  // namespace engine::physics_detail
