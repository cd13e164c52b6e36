/*
 * Finds overlaps of 2D trigger colliders with a Box2D world in which all fixtures are sensors and
 * bodies only follow their objects. A collider at or below a Rigidbody2D becomes fixtures of that
 * body; one without gets a static body of its own. What is baked into fixtures cannot be moved, so
 * such a change marks the collider pending for a rebuild. Step syncs the poses, attaches the
 * pending colliders, runs Box2D and gives the touching pairs to the PairTracker, which queues
 * events in the ledger.
 */
#include "engine/physics/detail/World2D.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"

namespace engine::physics_detail {

namespace {

// Box2D refuses polygons smaller than this (and corners closer than its weld distance).
constexpr float kMinArea = 1e-4f;                 // world units^2
constexpr float kMinEdge = 2.0f * b2_linearSlop;  // world units

float TurnAboutZ(const glm::quat& rotation) {
  // Measures where the x axis points within the xy plane, so a tilt out of the plane does not
  // count as a turn by itself. A quarter turn about z takes it to (0, 1, 0), and atan2(1, 0) is pi
  // / 2.
  const glm::vec3 x = rotation * glm::vec3(1.0f, 0.0f, 0.0f);
  return std::atan2(x.y, x.x);
}

float Cross(const glm::vec2& a, const glm::vec2& b) {
  return a.x * b.y - a.y * b.x;
}

float SignedArea(const std::vector<glm::vec2>& points) {
  // Positive for counter-clockwise corners. The unit square (0,0), (1,0), (1,1), (0,1) sums to 0 +
  // 1 + 1 + 0 = 2, so its area is 1; listed the other way round it is -1.
  float twice = 0.0f;
  for (size_t i = 0; i < points.size(); ++i)
    twice += Cross(points[i], points[(i + 1) % points.size()]);
  return 0.5f * twice;
}

// Counter-clockwise corners that Box2D takes as one polygon.
bool GoodConvex(const std::vector<glm::vec2>& points) {
  const size_t n = points.size();
  if (n < 3 || n > static_cast<size_t>(b2_maxPolygonVertices) || SignedArea(points) < kMinArea)
    return false;
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2& a = points[i];
    const glm::vec2& b = points[(i + 1) % n];
    const glm::vec2& c = points[(i + 2) % n];
    // Each corner must turn strictly left, so three points in a line fail. A convex outline with
    // too many corners fails above and is cut into triangles as well.
    if (glm::length(b - a) < kMinEdge || Cross(b - a, c - b) <= 0.0f) return false;
  }
  return true;
}

bool InTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  // Points on an edge count as inside, so a corner that just touches an ear blocks it. The
  // triangle must be counter-clockwise.
  return Cross(b - a, p - a) >= 0.0f && Cross(c - b, p - b) >= 0.0f && Cross(a - c, p - c) >= 0.0f;
}

// Splits a simple counter-clockwise polygon into triangles by cutting off ears.
void Triangulate(const std::vector<glm::vec2>& points,
                 std::vector<std::vector<glm::vec2>>& pieces) {
  // Holds indices of the corners not yet cut off, so points itself stays unchanged.
  std::vector<size_t> left(points.size());
  std::iota(left.begin(), left.end(), size_t{0});
  while (left.size() > 3) {
    bool cut = false;
    const size_t m = left.size();
    for (size_t i = 0; i < m && !cut; ++i) {
      const size_t prev = left[(i + m - 1) % m];
      const size_t here = left[i];
      const size_t next = left[(i + 1) % m];
      const glm::vec2 &a = points[prev], &b = points[here], &c = points[next];
      if (Cross(b - a, c - b) <= 0.0f) continue;  // a reflex or flat corner
      bool blocked = false;
      for (size_t j : left)
        if (j != prev && j != here && j != next && InTriangle(points[j], a, b, c)) blocked = true;
      if (blocked) continue;
      // Each cut takes one corner and gives one triangle: a pentagon needs two cuts, and the three
      // corners left make the third piece.
      pieces.push_back({a, b, c});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
    }
    if (!cut) return;  // not a simple polygon: the rest is left out
  }
  // Needs at least three points, which BuildFixtures checks before calling.
  pieces.push_back({points[left[0]], points[left[1]], points[left[2]]});
}

}  // namespace

Collider2DState& World2D::StateOf(const Collider2D* collider) {
  return *collider->state_;
}
Body2DState& World2D::StateOf(const Rigidbody2D* body) {
  return *body->state_;
}
bool World2D::IsRegistered(const Rigidbody2D* body) {
  return body->state_ && body->state_->registered;
}

World2D::World2D(Engine& engine, ContactLedger& ledger)
    : ledger_(ledger),
      pairs_(true, &decltype(registry_)::SideOf),
      world_(b2Vec2(0.0f, 0.0f)),
      registry_(engine, 128, 0) {
  // Box2D skips contacts between bodies that are all asleep or static, which would leave their
  // touching state stale.
  world_.SetAllowSleeping(false);
  world_.SetContinuousPhysics(false);
}

// The Box2D world frees its bodies and fixtures itself.
World2D::~World2D() = default;

Rigidbody2D* World2D::FindBody(const Collider2D& collider) const {
  return registry_.FindBody(collider);
}

void World2D::RemoveCollider(Collider2D& collider) {
  // The fixtures go first because they carry the collider's address. Forget comes last because it
  // may run handlers at once, and these then find the collider already out of the world.
  Detach(collider);
  registry_.RemoveCollider(collider);
  pairs_.Forget(collider, ledger_);
}

void World2D::Attach(Collider2D& collider) {
  Collider2DState& s = StateOf(&collider);
  // Makes Attach usable for a rebuild too: old fixtures go before new ones are made.
  Detach(collider);
  if (Rigidbody2D* body = FindBody(collider)) {
    Body2DState& b = StateOf(body);
    s.body = body;
    b.colliders.push_back(&collider);
    // The watch stops below the body's object, so a move of the body itself does not count as a
    // change of the collider.
    const Pose relative = s.watch.Record(collider.object(), &body->object());
    Pose placed = relative;
    // The recorded position does not include the body's own scale: local (1, 0, 0) under a body
    // scaled by 2 belongs at (2, 0, 0).
    placed.position = b.scale * relative.position;
    BuildFixtures(collider, *b.body, placed, b.scale * relative.scale);
    return;
  }
  const Pose pose = s.watch.Record(collider.object(), nullptr);
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position.Set(pose.position.x, pose.position.y);
  def.angle = TurnAboutZ(pose.rotation);
  s.own = world_.CreateBody(&def);
  // Position and angle live in the static body and only the scale goes into the shape, so a plain
  // move later needs just a SetTransform.
  BuildFixtures(collider, *s.own, Pose(), pose.scale);
}

void World2D::Detach(Collider2D& collider) {
  Collider2DState& s = StateOf(&collider);
  if (s.own) {
    // Destroying the body frees its fixtures with it. On a shared body they must be taken off one
    // by one, as other colliders' fixtures stay.
    world_.DestroyBody(s.own);
    s.own = nullptr;
  } else if (s.body) {
    Body2DState& b = StateOf(s.body);
    for (b2Fixture* fixture : s.fixtures) b.body->DestroyFixture(fixture);
    std::erase(b.colliders, &collider);
  }
  s.body = nullptr;
  s.fixtures.clear();
  s.watch.Forget();
}

void World2D::BuildFixtures(Collider2D& collider, b2Body& body, const Pose& relative,
                            const glm::vec3& scale) {
  Collider2DState& s = StateOf(&collider);
  Collider2D::Outline outline;
  collider.DescribeOutline(outline);
  const glm::vec2 size(scale.x, scale.y);
  const float turn = TurnAboutZ(relative.rotation);
  const float c = std::cos(turn);
  const float n = std::sin(turn);
  auto place = [&](const glm::vec2& p) {
    // Offset and scale come first, then turn and shift. With no offset, scale 2, a quarter turn
    // and position (5, 0), the point (1, 0) becomes (2, 0) and lands at (5, 2).
    const glm::vec2 q = size * (p + collider.offset());
    return glm::vec2(relative.position.x + c * q.x - n * q.y,
                     relative.position.y + n * q.x + c * q.y);
  };
  auto fail = [&](const char* why) {
    registry_.ReportOnce(s.reported,
                         fmt::format("{} on \"{}\" {}; it is left out of the 2D world",
                                     collider.GetType().name, collider.object().Path(), why));
  };
  b2FixtureDef def;
  def.isSensor = true;
  // Step reads this address back to learn which collider a contact belongs to.
  def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);

  if (outline.radius > 0.0f) {
    // A circle cannot stretch, so the larger axis decides: radius 0.5 under a scale of (2, -3)
    // becomes 1.5.
    const float radius = outline.radius * std::max(std::abs(size.x), std::abs(size.y));
    // Written as a negation so that NaN is refused along with zero.
    if (!(radius > 0.0f)) return fail("has a radius (times its scale) that is not above zero");
    b2CircleShape circle;
    const glm::vec2 centre = place(outline.points.empty() ? glm::vec2(0.0f) : outline.points[0]);
    circle.m_p.Set(centre.x, centre.y);
    circle.m_radius = radius;
    def.shape = &circle;
    // CreateFixture copies the shape, so the local one may go out of scope.
    s.fixtures.push_back(body.CreateFixture(&def));
    return;
  }
  std::vector<glm::vec2> points;
  points.reserve(outline.points.size());
  for (const glm::vec2& p : outline.points) points.push_back(place(p));
  if (points.size() < 3) return fail("needs at least 3 points");
  // A negative scale on one axis mirrors the points and flips their order, so the direction is
  // settled after placing them.
  if (SignedArea(points) < 0.0f) std::reverse(points.begin(), points.end());
  if (SignedArea(points) < kMinArea) return fail("has no area");

  std::vector<std::vector<glm::vec2>> pieces;
  if (GoodConvex(points)) {
    pieces.push_back(points);
  } else {
    Triangulate(points, pieces);
  }
  bool dropped = false;
  for (const auto& piece : pieces) {
    // Cutting ears can leave triangles too thin for Box2D; these are skipped and the other pieces
    // still used.
    if (!GoodConvex(piece)) {
      dropped = true;
      continue;
    }
    std::array<b2Vec2, b2_maxPolygonVertices> corners;
    for (size_t i = 0; i < piece.size(); ++i) corners[i].Set(piece[i].x, piece[i].y);
    b2PolygonShape polygon;
    polygon.Set(corners.data(), static_cast<int32>(piece.size()));
    def.shape = &polygon;
    s.fixtures.push_back(body.CreateFixture(&def));
  }
  if (dropped || s.fixtures.empty()) fail("is not a simple polygon (or has slivers): part of it");
}

void World2D::AddBody(Rigidbody2D& body) {
  Body2DState& b = StateOf(&body);
  if (!body.isKinematic())
    registry_.ReportOnce(
        b.reported,
        fmt::format("Rigidbody2D on \"{}\" is not kinematic: 2D bodies only follow their "
                    "objects, so it is treated as kinematic",
                    body.object().Path()));
  b.registered = true;
  registry_.AddBody(body);
  const Pose pose = b.watch.Record(body.object(), nullptr);
  b.scale = pose.scale;
  b2BodyDef def;
  def.type = b2_dynamicBody;  // Box2D only pairs static shapes with dynamic bodies
  def.position.Set(pose.position.x, pose.position.y);
  def.angle = TurnAboutZ(pose.rotation);
  def.gravityScale = 0.0f;
  def.fixedRotation = true;
  def.allowSleep = false;
  b.body = world_.CreateBody(&def);
  // Colliders from here down may now belong to this body instead of their own static one or a body
  // further up.
  registry_.MarkPendingAtOrBelow(body.object());
}

void World2D::RemoveBody(Rigidbody2D& body) {
  Body2DState& b = StateOf(&body);
  // Detach erases the collider from this list, so the loop takes the last until none is left. It
  // must finish before DestroyBody, which would free fixtures the colliders still point to.
  while (!b.colliders.empty()) {
    Collider2D* collider = b.colliders.back();
    Detach(*collider);
    MarkPending(*collider);
  }
  world_.DestroyBody(b.body);
  b.body = nullptr;
  b.registered = false;
  b.watch.Forget();
  registry_.RemoveBody(body);
}

void World2D::Step(float step) {
  for (Collider2D* collider : registry_.colliders()) {
    Collider2DState& s = StateOf(collider);
    // Attach will record its pose afresh, so there is nothing to compare yet.
    if (s.pending) continue;
    if (s.body) {
      // The pose relative to the body is baked into the fixtures, so even a small shift means
      // building them again.
      if (s.watch.Changed(collider->object(), &s.body->object())) MarkPending(*collider);
    } else if (s.own && s.watch.Changed(collider->object(), nullptr)) {
      // Must be read before Record, which overwrites the old chain.
      const glm::vec3 scale = s.watch.Composed().scale;
      const Pose pose = s.watch.Record(collider->object(), nullptr);
      if (!SameBits(pose.scale, scale)) {
        MarkPending(*collider);
      } else {
        s.own->SetTransform(b2Vec2(pose.position.x, pose.position.y), TurnAboutZ(pose.rotation));
      }
    }
  }
  for (Rigidbody2D* body : registry_.bodies()) {
    Body2DState& b = StateOf(body);
    if (!b.watch.Changed(body->object(), nullptr)) continue;
    const Pose pose = b.watch.Record(body->object(), nullptr);
    if (!SameBits(pose.scale, b.scale)) {
      // Stored before the pending colliders are attached, since Attach multiplies their positions
      // and sizes by it.
      b.scale = pose.scale;
      for (Collider2D* collider : b.colliders) MarkPending(*collider);
    }
    b.body->SetTransform(b2Vec2(pose.position.x, pose.position.y), TurnAboutZ(pose.rotation));
  }
  // After the poses are synced and before the world steps, so rebuilt fixtures can pair in this
  // same step.
  registry_.AttachPending([this](Collider2D& collider) { Attach(collider); });

  world_.Step(step, 0, 0);  // sensors only: nothing to solve

  std::vector<PairRecord>& out = pairs_.collecting();
  out.clear();
  for (b2Contact* contact = world_.GetContactList(); contact; contact = contact->GetNext()) {
    // The list also holds pairs whose bounding boxes overlap while the shapes do not.
    if (!contact->IsTouching()) continue;
    auto* a = reinterpret_cast<Collider2D*>(contact->GetFixtureA()->GetUserData().pointer);
    auto* b = reinterpret_cast<Collider2D*>(contact->GetFixtureB()->GetUserData().pointer);
    if (!a || !b || a == b || (!a->isTrigger() && !b->isTrigger())) continue;
    // The tracker expects the lower id first: ids 7 and 3 are swapped, giving the key (3 << 32) |
    // 7. Colliders made of several pieces can yield the same key more than once, which Commit
    // merges.
    const bool swap = StateOf(b).id < StateOf(a).id;
    PairRecord& record = out.emplace_back();
    record.key = PairKey(StateOf(a).id, StateOf(b).id);
    record.a = swap ? b : a;
    record.b = swap ? a : b;
    record.trigger = true;
  }
  pairs_.Commit(ledger_);
}

}  // namespace engine::physics_detail
