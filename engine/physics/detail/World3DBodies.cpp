/*
 * Keeps each Rigidbody and its Bullet body in step. Changes only set flags or pending marks;
 * Rebuild then composes shape, mass and flags outside the world and adds the body again. SyncBody
 * carries object moves and move requests into Bullet ahead of a step, WriteBack copies the results
 * to the transforms after it, and PlaceDrawn blends between the two poses for drawing. Throughout,
 * a Bullet body stands at its object's pose times `com`, and `comInverse` leads back, so code that
 * changes `com` must convert with the old value first. Joints keep their frames relative to the
 * objects, so they survive a rebuild.
 */
#include "engine/physics/detail/World3D.h"

// The bodies and joints of the 3D world: how a Rigidbody becomes a Bullet body (its shape,
// mass frame and kind), follows or drives its object, and is held by joints.

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_detail {

namespace {

// Bodies slower than these for two seconds fall asleep.
constexpr float kSleepLinear = 0.1f;   // world units / s
constexpr float kSleepAngular = 0.1f;  // radians / s

// x - x is 0 for a finite x and NaN for an infinite or NaN one; a sum of those is 0 only if
// every term is (no branch per value).
btScalar NonFinitePart(const btVector3& v) {
  return (v.x() - v.x()) + (v.y() - v.y()) + (v.z() - v.z());
}
bool Finite(const btVector3& v) {
  return NonFinitePart(v) == btScalar(0);
}
bool Finite(const btTransform& t) {
  const btMatrix3x3& b = t.getBasis();
  return NonFinitePart(t.getOrigin()) + NonFinitePart(b[0]) + NonFinitePart(b[1]) +
             NonFinitePart(b[2]) ==
         btScalar(0);
}

// Bullet's damping keeps (1 - d)^step of the velocity per step; a drag of `drag` per second
// should keep 1 / (1 + drag * step).
btScalar DampingFor(float drag, float step) {
  // No drag means no damping, and a step of zero would divide by zero below.
  if (drag <= 0.0f || step <= 0.0f) return 0.0f;
  // For a drag of 1 and a step of 0.02, one step keeps 1 / 1.02 = 0.980; over the 50 steps of a
  // second that is about 0.37, so the damping is about 0.63. Bullet's 0.37^0.02 gives 0.980 back.
  const float kept = std::pow(1.0f / (1.0f + drag * step), 1.0f / step);
  return std::clamp(1.0f - kept, 0.0f, 1.0f);
}

// A rotation whose column `column` is `axis` and whose next column lies along `hint` as far
// as it can (both in the same frame).
btMatrix3x3 BasisFrom(glm::vec3 axis, glm::vec3 hint, int column) {
  // A zero axis would normalize to NaN, so X stands in for it.
  if (glm::dot(axis, axis) < 1e-12f) axis = glm::vec3(1.0f, 0.0f, 0.0f);
  axis = glm::normalize(axis);
  hint = hint - axis * glm::dot(hint, axis);
  // A hint parallel to the axis leaves nothing to normalize. The coordinate axis with the smallest
  // share in `axis` is taken instead: for an axis of (1, 0, 0) that is Y.
  if (glm::dot(hint, hint) < 1e-8f) {
    const glm::vec3 a = glm::abs(axis);
    const glm::vec3 pick = a.x <= a.y && a.x <= a.z ? glm::vec3(1, 0, 0)
                           : a.y <= a.z             ? glm::vec3(0, 1, 0)
                                                    : glm::vec3(0, 0, 1);
    hint = pick - axis * glm::dot(pick, axis);
  }
  hint = glm::normalize(hint);
  const glm::vec3 third = glm::cross(axis, hint);
  glm::vec3 c[3];
  // The three columns follow each other cyclically, so the basis stays right-handed whichever
  // column the axis takes: with column 2, the hint is column 0 and the cross product column 1.
  c[column] = axis;
  c[(column + 1) % 3] = hint;
  c[(column + 2) % 3] = third;
  return btMatrix3x3(c[0].x, c[1].x, c[2].x, c[0].y, c[1].y, c[2].y, c[0].z, c[1].z, c[2].z);
}

}  // namespace

BodyState::BodyState(float mass, bool kinematic) {
  // Mass 0 is how Bullet marks a body that forces do not move. The body starts with the empty
  // shape and no motion state; mass / 6 is the inertia of a solid cube with sides of 1.
  btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : mass, nullptr, &empty,
                                                btVector3(mass, mass, mass) / 6.0f);
  body = std::make_unique<btRigidBody>(info);
  body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  body->setUserPointer(&proxy);
  inertia = btVector3(mass, mass, mass) / 6.0f;
}

BodyState::~BodyState() = default;

// Bullet derives a kinematic body's velocity from the way between its interpolation transform and
// the target, divided by the step. For a body that stands still, the result of the first such step
// is stored and replayed while pose and step keep the same bits.
void TargetMotionState::SaveKinematicState(btRigidBody& body, btScalar step) {
  // Bit for bit, padding included: the derived velocities are a function of exactly these.
  const bool standing = SameBits(body.getInterpolationWorldTransform(), target);
  if (!(standing && hasStill_ && SameBits(step, stillStep_) && SameBits(target, still_))) {
    body.saveKinematicState(step);
    // With a step of 0 Bullet derives nothing, so there is no result worth keeping.
    hasStill_ = standing && step != 0.0f;
    if (hasStill_) {
      still_ = target;
      stillStep_ = step;
      stillLinear_ = body.getLinearVelocity();
      stillAngular_ = body.getAngularVelocity();
    }
    return;
  }
  // What btRigidBody::saveKinematicState leaves, without its arithmetic.
  getWorldTransform(body.getWorldTransform());
  body.setLinearVelocity(stillLinear_);
  body.setAngularVelocity(stillAngular_);
  body.setInterpolationLinearVelocity(stillLinear_);
  body.setInterpolationAngularVelocity(stillAngular_);
  body.setInterpolationWorldTransform(target);
}

JointState::JointState() = default;
JointState::~JointState() = default;

// ---- bodies ----------------------------------------------------------------------------

void World3D::AddBody(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  // Id 0 means not numbered yet; a body that is removed and added again keeps its number.
  if (b.id == 0) b.id = ++lastBodyId_;
  b.registered = true;
  b.dirty = true;
  registry_.AddBody(body);
  // Colliders at and below it may belong to it now.
  registry_.MarkPendingAtOrBelow(body.object());
}

// Leaves the simulation first, then lets go of the colliders. Each one is marked pending so that
// the next attach pass can look for another body above it. The loops end only if Detach takes the
// collider out of the list it was read from.
void World3D::RemoveBody(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  TakeOutOfWorld(body);
  while (!b.solids.empty()) {
    Collider* collider = b.solids.back();
    Detach(*collider);
    MarkPending(*collider);
  }
  while (!b.triggers.empty()) {
    Collider* collider = b.triggers.back();
    Detach(*collider);
    MarkPending(*collider);
  }
  b.registered = false;
  b.watch.Forget();
  // Without this the object would stay drawn at a pose between two steps that no later PlaceDrawn
  // updates.
  if (b.drawnBetween) body.transform().ClearDrawnPose();
  b.drawnBetween = false;
  drawn_.erase(std::remove(drawn_.begin(), drawn_.end(), &body), drawn_.end());
  registry_.RemoveBody(body);
}

void World3D::BodyChanged(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  // Shape and kind wait for the rebuild this flag asks for; mass and frozen axes are applied right
  // away.
  b.dirty = true;
  ApplyBodyValues(body);
}

void World3D::ApplyBodyValues(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  btRigidBody& rb = *b.body;
  if (!body.isKinematic()) {
    // The mass (and so impulses) act at once; the kind itself changes at the next step.
    rb.setMassProps(body.mass(), b.inertia);
    rb.updateInertiaTensor();
  }
  // A factor of 0 cancels motion along that axis, 1 leaves it free.
  rb.setLinearFactor(btVector3(body.freezePositionX_ ? 0.0f : 1.0f,
                               body.freezePositionY_ ? 0.0f : 1.0f,
                               body.freezePositionZ_ ? 0.0f : 1.0f));
  rb.setAngularFactor(btVector3(body.freezeRotationX_ ? 0.0f : 1.0f,
                                body.freezeRotationY_ ? 0.0f : 1.0f,
                                body.freezeRotationZ_ ? 0.0f : 1.0f));
  // Drag may have changed too. No real step equals 0, so the next SyncBody works out the damping
  // again.
  b.dampingStep = 0.0f;
}

void World3D::TakeOutOfWorld(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  if (!b.inWorld) return;
  // Joints go first, since their constraints refer to the Bullet body being removed. Their frames
  // are kept, so TryBuild can restore them once the body is back.
  UnbuildJoints(body);
  for (Collider* trigger : b.triggers) {
    ColliderState& s = StateOf(trigger);
    if (s.inWorld) {
      bullet_->removeCollisionObject(s.object.get());
      std::erase(bodyTriggers_, s.object.get());
      s.inWorld = false;
    }
  }
  bullet_->removeRigidBody(b.body.get());
  b.inWorld = false;
}

// Sets `com`, `comInverse` and `inertia` from the children's local poses. It needs at least one
// child, and with several, a compound whose children stand in the same order as `b.children`.
void World3D::PlaceChildren(BodyState& b, float mass) {
  if (b.children.size() == 1) {
    // One shape: the body's frame is the shape's, which puts the mass at its middle.
    const ColliderState& s = StateOf(b.children[0]);
    // The shape's rotation is taken over as well, so its inertia is already diagonal in the body's
    // frame.
    b.com = s.local;
    s.shape->calculateLocalInertia(mass, b.inertia);
    b.comInverse = b.com.inverse();
    return;
  }
  // Several: a compound about the volume-weighted middle; each part's inertia carried over
  // to it (the cross terms are dropped: Bullet keeps a diagonal tensor).
  float volume = 0.0f;
  btVector3 middle(0, 0, 0);
  for (Collider* collider : b.children) {
    const ColliderState& s = StateOf(collider);
    volume += s.volume;
    middle += s.local.getOrigin() * s.volume;
  }
  // Volumes 1 at x = 0 and 3 at x = 4 put the middle at 12 / 4 = 3. Shapes without volume cannot
  // be weighted, so they count equally, here and in the mass shares below.
  if (volume > 0.0f) {
    middle /= volume;
  } else {
    middle = btVector3(0, 0, 0);
    for (Collider* collider : b.children) middle += StateOf(collider).local.getOrigin();
    middle /= static_cast<btScalar>(b.children.size());
  }
  b.com = btTransform(btQuaternion::getIdentity(), middle);
  b.comInverse = b.com.inverse();
  b.inertia = btVector3(0, 0, 0);
  for (size_t index = 0; index < b.children.size(); ++index) {
    const ColliderState& s = StateOf(b.children[index]);
    const btTransform child = b.comInverse * s.local;
    // `false` puts off the compound's box; it is worked out once after the loop.
    b.compound->updateChildTransform(static_cast<int>(index), child, false);
    const float share =
        volume > 0.0f ? mass * s.volume / volume : mass / static_cast<float>(b.children.size());
    btVector3 own;
    s.shape->calculateLocalInertia(share, own);
    const btMatrix3x3& r = child.getBasis();
    const btVector3 d = child.getOrigin();
    for (int i = 0; i < 3; ++i) {
      btScalar turned = 0.0f;
      // The diagonal of R * I * R^T: the part's own inertia seen along the body's axes.
      for (int k = 0; k < 3; ++k) turned += r[i][k] * r[i][k] * own[k];
      // The parallel axis theorem. With the volumes above and a mass of 8, the shares 2 and 6 sit
      // at x = -3 and x = 1 and add 2 * 9 + 6 * 1 = 24 about Y and Z, and nothing about X.
      b.inertia[i] += turned + share * (d.length2() - d[i] * d[i]);
    }
  }
  b.compound->recalculateLocalAabb();
}

// Takes up changed local poses of the colliders without making new shapes or leaving the world, so
// joints stay built.
void World3D::Repose(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  b.reposed = false;
  if (!b.inWorld) return;
  btRigidBody& rb = *b.body;
  if (!b.children.empty()) {
    // Must come before PlaceChildren, which overwrites `comInverse`. The object stays where it is
    // while the mass frame shifts under it.
    const btTransform objectPose = rb.getWorldTransform() * b.comInverse;
    PlaceChildren(b, body.mass());
    if (!body.isKinematic()) {
      rb.setMassProps(body.mass(), b.inertia);
      rb.updateInertiaTensor();
    }
    const btTransform t = objectPose * b.com;
    rb.setWorldTransform(t);
    // Moved along with the world transform; otherwise the shift of the mass frame would look like
    // motion and give a kinematic body a velocity.
    rb.setInterpolationWorldTransform(t);
    b.motion.target = t;
    bullet_->updateSingleAabb(&rb);
  }
  for (Collider* trigger : b.triggers) {
    ColliderState& s = StateOf(trigger);
    if (s.inWorld) s.relative = b.comInverse * s.local;
  }
}

// Reuses the same btRigidBody, so its velocity carries over. It is taken out first because Bullet
// sorts a body by its flags and shape when it is added.
void World3D::Rebuild(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  TakeOutOfWorld(body);
  b.dirty = false;
  b.reposed = false;
  // The body must not point at the compound, or at a collider's shape, while these are replaced.
  b.body->setCollisionShape(&b.empty);
  b.compound.reset();
  b.children.clear();

  const Pose pose = b.watch.Record(body.object(), nullptr);
  b.scale = pose.scale;
  // A collider whose shape could not be built is left out, so `children` may be shorter than
  // `solids`.
  for (Collider* collider : b.solids)
    if (BuildAttached(*collider, b, body.object())) b.children.push_back(collider);

  const float mass = body.mass();
  btCollisionShape* shape = &b.empty;
  b.proxy = ProxyInfo();
  b.proxy.bodyId = b.id;
  b.proxy.motion = body.isKinematic() ? Motion::Kinematic : Motion::Dynamic;
  if (b.children.empty()) {
    b.com = btTransform::getIdentity();
    b.inertia = btVector3(mass, mass, mass) / 6.0f;
    b.proxy.solid = false;
  } else if (b.children.size() == 1) {
    shape = StateOf(b.children[0]).shape.get();
    b.proxy.collider = b.children[0];
  } else {
    b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.children.size()));
    // The identity poses only fill the places; PlaceChildren sets the real ones by index.
    for (Collider* collider : b.children)
      b.compound->addChildShape(btTransform::getIdentity(), StateOf(collider).shape.get());
    shape = b.compound.get();
    b.proxy.body = &b;
  }
  if (!b.children.empty()) PlaceChildren(b, mass);

  btRigidBody& rb = *b.body;
  rb.setCollisionShape(shape);
  rb.setUserPointer(&b.proxy);
  const btTransform t = ToBt(pose) * b.com;
  // Set ahead of setMotionState, which reads the pose from the motion state at once.
  b.motion.target = t;
  if (body.isKinematic()) {
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    // setMassProps with mass 0 has just marked the body static, so the flag is cleared after it,
    // not before.
    rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMotionState(&b.motion);
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setMassProps(mass, b.inertia);
    rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                    btCollisionObject::CF_KINEMATIC_OBJECT));
    rb.setMotionState(nullptr);
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0.0f);
  }
  rb.updateInertiaTensor();
  ApplyBodyValues(body);
  if (body.useGravity()) {
    // addRigidBody gives a dynamic body the world's gravity unless this flag is set, so the choice
    // has to be made before the body is added. The zero below removes gravity left from an earlier
    // stay.
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  rb.setWorldTransform(t);
  rb.setInterpolationWorldTransform(t);
  // The pose Stop falls back to, so a non-finite one is never stored.
  if (Finite(t)) b.lastGood = t;
  bullet_->addRigidBody(&rb);
  b.inWorld = true;

  for (Collider* trigger : b.triggers) {
    ColliderState& s = StateOf(trigger);
    if (!BuildAttached(*trigger, b, body.object())) continue;
    s.relative = b.comInverse * s.local;
    s.proxy = ProxyInfo();
    s.proxy.trigger = true;
    s.proxy.collider = trigger;
    s.proxy.bodyId = b.id;
    s.proxy.motion = b.proxy.motion;
    if (!s.object) s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& object = *s.object;
    object.setCollisionShape(s.shape.get());
    // Overlaps are found but nothing is pushed. Bullet does not carry the trigger along with the
    // body; SyncBody places it through `relative`.
    object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                             btCollisionObject::CF_NO_CONTACT_RESPONSE);
    object.setUserPointer(&s.proxy);
    object.setWorldTransform(t * s.relative);
    bullet_->addCollisionObject(&object);
    object.forceActivationState(DISABLE_DEACTIVATION);
    bodyTriggers_.push_back(&object);
    s.inWorld = true;
  }
}

void World3D::Teleport(Rigidbody& body, const glm::vec3* position, const glm::quat* rotation) {
  BodyState& b = StateOf(&body);
  b.drawnBetween = false;  // drawn at the new pose at once
  if (position) body.transform().SetPosition(*position);
  if (rotation) body.transform().SetRotation(*rotation);
  if (!b.inWorld) return;  // it takes the transform's pose when it joins
  // Starts from the body's own pose, so a null position or rotation keeps the simulated value.
  btTransform objectPose = b.body->getWorldTransform() * b.comInverse;
  if (position) objectPose.setOrigin(ToBt(*position));
  if (rotation) objectPose.setRotation(ToBt(*rotation));
  const btTransform t = objectPose * b.com;
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.motion.target = t;
  if (!body.isKinematic()) b.body->activate(true);
  // Records the setters' change as known, or the next SyncBody would take it for another move.
  b.watch.Record(body.object(), nullptr);
}

void World3D::SyncBody(Rigidbody& body, float step) {
  BodyState& b = StateOf(&body);
  if (!b.inWorld) return;
  btRigidBody& rb = *b.body;
  // A kinematic body is put at its target here and swept there from where it stands.
  const btTransform before = rb.getWorldTransform();
  // The damping was worked out for one step length and is only right for that one.
  if (b.dampingStep != step) {
    rb.setDamping(DampingFor(body.drag(), step), DampingFor(body.angularDrag(), step));
    b.dampingStep = step;
  }
  btTransform target = rb.getWorldTransform();
  bool teleport = false;
  if (b.watch.Changed(body.object(), nullptr)) {
    const Pose pose = b.watch.Record(body.object(), nullptr);
    // Shapes are built for one scale. Rebuild stores the new one, so the second call does not come
    // back here, and comparing bits makes even a NaN scale equal to itself. Move requests are
    // still waiting and are handled by that call.
    if (!SameBits(pose.scale, b.scale)) {
      Rebuild(body);  // new shapes; it joins again where its object is
      return SyncBody(body, step);
    }
    target = ToBt(pose) * b.com;
    teleport = !body.isKinematic();
  }
  // A request overrides the target only in the part it names, and holds for one step.
  if (b.hasMovePosition || b.hasMoveRotation) {
    btTransform objectPose = target * b.comInverse;
    if (b.hasMovePosition) objectPose.setOrigin(ToBt(b.movePosition));
    if (b.hasMoveRotation) objectPose.setRotation(ToBt(b.moveRotation));
    target = objectPose * b.com;
    b.hasMovePosition = b.hasMoveRotation = false;
    b.moved = true;
    teleport = !body.isKinematic();
  }
  if (body.isKinematic()) {
    // The world sweeps it from where it was to the target over the step.
    b.motion.target = target;
    // The interpolation transform stays at the old pose, because the velocity is measured from
    // there: 0.1 units in a step of 0.02 gives 5 units per second.
    rb.setWorldTransform(target);
  } else if (teleport) {
    rb.setWorldTransform(target);
    rb.setInterpolationWorldTransform(target);
    rb.activate(true);
  }
  if (!Finite(rb.getWorldTransform()) || !Finite(rb.getLinearVelocity()) ||
      !Finite(rb.getAngularVelocity())) {
    Stop(body);
  } else if (body.isKinematic()) {
    b.lastGood = target;
  }
  for (Collider* trigger : b.triggers) {
    ColliderState& s = StateOf(trigger);
    if (s.inWorld) s.object->setWorldTransform(rb.getWorldTransform() * s.relative);
  }
  // Where PlaceDrawn starts. A dynamic body starts after its teleport, so the jump itself is not
  // drawn as a glide.
  b.stepFrom = body.isKinematic() ? before : rb.getWorldTransform();
}

void World3D::Stop(Rigidbody& body) {
  BodyState& b = StateOf(&body);
  btRigidBody& rb = *b.body;
  rb.setWorldTransform(b.lastGood);
  rb.setInterpolationWorldTransform(b.lastGood);
  b.motion.target = b.lastGood;
  // Both sets of velocities and the forces are cleared, since a NaN left in one of them would
  // spread into the next step.
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  // Bullet takes an object with a broken box out of the simulation; bring it back.
  rb.forceActivationState(body.isKinematic() ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  if (b.inWorld) bullet_->updateSingleAabb(&rb);
  if (!b.reportedNonFinite) {
    b.reportedNonFinite = true;
    engine_.log().Warning(
        "Rigidbody on \"{}\" reached a non-finite position or velocity and was stopped",
        body.object().Path());
  }
}

void World3D::WriteBack() {
  writers_.clear();
  for (Rigidbody* body : registry_.bodies()) {
    BodyState& b = StateOf(body);
    if (!b.inWorld) continue;
    btRigidBody& rb = *b.body;
    if (!Finite(rb.getWorldTransform()) || !Finite(rb.getLinearVelocity()) ||
        !Finite(rb.getAngularVelocity())) {
      Stop(*body);
      continue;
    }
    // A kinematic body follows its object, so it writes back only after a move request. A dynamic
    // one writes when its pose differs from the last one written, which leaves resting objects
    // untouched.
    const bool write =
        body->isKinematic() ? b.moved : !(rb.getWorldTransform() == b.lastGood) || b.moved;
    b.moved = false;
    if (!write) continue;
    b.lastGood = rb.getWorldTransform();
    writers_.push_back({b.watch.depth(), body});
  }
  // Parents first, so that a child's local pose is taken against its parent's new one.
  for (size_t i = 1; i < writers_.size(); ++i)
    for (size_t j = i; j > 0 && writers_[j - 1].depth > writers_[j].depth; --j)
      std::swap(writers_[j - 1], writers_[j]);
  for (const Writer& writer : writers_) {
    const BodyState& b = StateOf(writer.body);
    const btTransform objectPose = b.body->getWorldTransform() * b.comInverse;
    writer.body->transform().SetPositionAndRotation(ToGlm(objectPose.getOrigin()),
                                                    ToGlm(objectPose.getRotation()));
  }
  // Marks the poses just written as known, so that the next SyncBody does not read them as moves
  // made by hand.
  for (const Writer& writer : writers_)
    StateOf(writer.body).watch.Record(writer.body->object(), nullptr);
  // What this step moved is drawn between its poses before and after it (the setters above
  // dropped its last drawn pose); what it left alone is drawn where it is.
  for (Rigidbody* body : drawn_) {
    BodyState& b = StateOf(body);
    if (b.drawnBetween) body->transform().ClearDrawnPose();
    b.drawnBetween = false;
  }
  drawn_.clear();
  for (const Writer& writer : writers_) {
    StateOf(writer.body).drawnBetween = true;
    drawn_.push_back(writer.body);
  }
}

// `fraction` runs from 0, the pose before the step, to 1, the pose after it: from x = 2 to x = 6,
// 0.25 draws at 3. Only the drawn pose changes, not the simulated one.
void World3D::PlaceDrawn(float fraction) {
  for (Rigidbody* body : drawn_) {
    BodyState& b = StateOf(body);
    if (!b.drawnBetween) continue;
    // Its object was moved since the step: the physics takes that up at the next one.
    if (b.watch.Changed(body->object(), nullptr)) {
      b.drawnBetween = false;
      continue;
    }
    const btTransform from = b.stepFrom * b.comInverse;
    const btTransform to = b.body->getWorldTransform() * b.comInverse;
    const glm::vec3 position = glm::mix(ToGlm(from.getOrigin()), ToGlm(to.getOrigin()), fraction);
    const glm::quat rotation =
        glm::slerp(ToGlm(from.getRotation()), ToGlm(to.getRotation()), fraction);
    body->transform().SetDrawnPose(position, rotation);
  }
}

// ---- joints ----------------------------------------------------------------------------

void World3D::AddJoint(Joint& joint) {
  joint.state_->registered = true;
  joints_.push_back(&joint);
}

void World3D::RemoveJoint(Joint& joint) {
  Unbuild(joint);
  joint.state_->registered = false;
  std::erase(joints_, &joint);
}

void World3D::JointChanged(Joint& joint) {
  Unbuild(joint);
  // The next TryBuild measures the frames afresh from where the bodies stand then.
  joint.state_->haveFrames = false;
}

void World3D::Unbuild(Joint& joint) {
  JointState& s = *joint.state_;
  if (!s.constraint) return;
  // Bullet holds a plain pointer to the constraint, so it is removed there before it is freed.
  bullet_->removeConstraint(s.constraint.get());
  s.constraint.reset();
  s.a = s.b = nullptr;
}

void World3D::UnbuildJoints(const Rigidbody& body) {
  for (Joint* joint : joints_) {
    const JointState& s = *joint->state_;
    if (s.constraint && (s.a == &body || s.b == &body)) Unbuild(*joint);
  }
}

// Makes the constraint once the bodies it needs are in the world, and otherwise returns with the
// joint unbuilt. Call it only for a joint without a constraint, as a held one would be freed while
// Bullet still uses it.
void World3D::TryBuild(Joint& joint) {
  JointState& s = *joint.state_;
  Rigidbody* a = nullptr;
  for (const auto& component : joint.object().components()) {
    if (auto* body = dynamic_cast<Rigidbody*>(component.get());
        body && body->state_ && body->state_->registered) {
      a = body;
      break;
    }
  }
  Rigidbody* b = joint.connectedBody();
  if (!a) {
    ReportOnce(s.reported, fmt::format("{} on \"{}\" needs a Rigidbody on its own object",
                                       joint.GetType().name, joint.object().Path()));
    return;
  }
  if (a == b) {
    ReportOnce(s.reported, fmt::format("{} on \"{}\" is connected to its own body",
                                       joint.GetType().name, joint.object().Path()));
    return;
  }
  BodyState& sa = StateOf(a);
  if (!sa.inWorld) return;
  if (b && !StateOf(b).inWorld) return;
  if (!b && s.haveFrames && s.wantsBody) return;  // its body is gone: it waits for a new one

  // Measured once, at the first build. Later builds reuse the frames, so the joint returns to its
  // original rest pose instead of taking over whatever offset the bodies have by then.
  if (!s.haveFrames) {
    const btTransform objectA = sa.body->getWorldTransform() * sa.comInverse;
    btMatrix3x3 basis = btMatrix3x3::getIdentity();
    if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
      basis = BasisFrom(hinge->axis(), glm::vec3(1.0f, 0.0f, 0.0f), 2);  // the hinge turns about Z
    } else if (auto* ball = dynamic_cast<BallSocketJoint*>(&joint)) {
      basis = BasisFrom(ball->axis(), ball->swingAxis, 0);  // twist about X
    }
    // Bullet poses carry no scale, so it goes into the anchor: (0, 1, 0) on an object scaled by 2
    // lies 2 units up.
    s.frameA = btTransform(basis, ToBt(sa.scale * joint.anchor()));
    const btTransform world = objectA * s.frameA;
    if (b) {
      const BodyState& sb = StateOf(b);
      s.frameB = (sb.body->getWorldTransform() * sb.comInverse).inverse() * world;
    } else {
      s.frameB = world;
    }
    s.wantsBody = b != nullptr;
    s.haveFrames = true;
  }
  // Converted at every build, because a rebuild or new child poses may have moved the mass frame.
  // Without a second body, frame B is already in world space.
  const btTransform inA = sa.comInverse * s.frameA;
  btRigidBody& bodyA = *sa.body;
  btRigidBody& bodyB = b ? *StateOf(b).body : *fixedBody_;
  const btTransform inB = b ? StateOf(b).comInverse * s.frameB : s.frameB;
  constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;
  if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
    auto made = std::make_unique<btHingeConstraint>(bodyA, bodyB, inA, inB);
    if (hinge->useLimits) made->setLimit(hinge->minAngle * kRadians, hinge->maxAngle * kRadians);
    s.constraint = std::move(made);
  } else if (auto* ball = dynamic_cast<BallSocketJoint*>(&joint)) {
    auto made = std::make_unique<btConeTwistConstraint>(bodyA, bodyB, inA, inB);
    // Bullet's first swing span turns about the frame's Z, the second about its Y.
    made->setLimit(ball->swing2Limit * kRadians, ball->swing1Limit * kRadians,
                   ball->twistLimit * kRadians);
    s.constraint = std::move(made);
  } else {
    s.constraint = std::make_unique<btFixedConstraint>(bodyA, bodyB, inA, inB);
  }
  // Bullet's argument says whether to disable collisions between the two, hence the negation.
  bullet_->addConstraint(s.constraint.get(), !joint.enableCollision());
  s.a = a;
  s.b = b;
}

}  // namespace engine::physics_detail
