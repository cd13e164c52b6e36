/*
 * Turns the pairs that touch in each step into begin and end events and calls the handlers on both
 * sides. PairTracker compares the pairs collected in this step with those of the step before and
 * queues the differences in a ContactLedger, which hands them out when Dispatch runs. Forget
 * covers a collider that leaves between two steps. Events hold their objects weakly, but pairs
 * hold plain pointers, so Forget has to run while the collider still exists.
 */
#include "engine/physics/detail/ContactLedger.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_detail {

namespace {

template <typename Handler>
void ToObject(SceneObject& object, Handler&& handler) {
  // Index loop: a handler may add components. Destruction waits for the end of the frame,
  // so the components stay; an object marked for it gets no more calls.
  for (size_t i = 0; i < object.components().size(); ++i) {
    if (object.isDestroying()) return;
    Component* component = object.components()[i].get();
    if (component->isActiveAndEnabled()) handler(*component);
  }
}

template <typename Handler>
void ToSide(const ContactSide& side, Handler&& handler) {
  SceneObject* object = side.object.get();
  SceneObject* body = side.bodyObject.get();
  // The collider's own object hears first, then its body's. The comparison below keeps an object
  // that is both from hearing twice.
  if (object) ToObject(*object, handler);
  if (body && body != object) ToObject(*body, handler);
}

// The data is stored as the lower-id collider sees it; flip mirrors it for the other one, so a
// normal of (0, 1, 0) becomes (0, -1, 0). The count must fit the fixed contacts array.
Collision MakeCollision(Collider& self, Collider& other, const ContactData& data, bool flip) {
  Collision collision;
  collision.collider = &other;
  collision.object = &other.object();
  collision.rigidbody = other.attachedRigidbody();
  collision.thisCollider = &self;
  collision.relativeVelocity = flip ? -data.relativeVelocity : data.relativeVelocity;
  collision.contactCount = data.count;
  for (int i = 0; i < data.count; ++i) {
    collision.contacts[static_cast<size_t>(i)] = data.points[static_cast<size_t>(i)];
    if (flip)
      collision.contacts[static_cast<size_t>(i)].normal =
          -data.points[static_cast<size_t>(i)].normal;
  }
  return collision;
}

}  // namespace

ContactEvent& ContactLedger::Add(ContactKind kind) {
  // The reference holds only until the next Add, which may move the list, so callers fill the
  // event right away.
  ContactEvent& event = events_.emplace_back();
  event.kind = kind;
  return event;
}

void ContactLedger::Dispatch() {
  // Index loop over a list that handlers may extend; each event is moved out first because
  // an append may move the list.
  for (size_t i = 0; i < events_.size(); ++i) {
    const ContactEvent event = std::move(events_[i]);
    Deliver(event);
  }
  events_.clear();
}

void ContactLedger::DeliverNow(const ContactEvent& event) {
  Deliver(event);
}

void ContactLedger::Deliver(const ContactEvent& event) {
  // Each side hears about the other; a side whose partner is gone hears nothing.
  switch (event.kind) {
    case ContactKind::TriggerBegin:
    case ContactKind::TriggerEnd: {
      const bool begin = event.kind == ContactKind::TriggerBegin;
      if (Component* b = event.b.collider.get()) {
        // The cast relies on the kind: the 2D kinds carry a Collider2D on both sides, the others a
        // Collider.
        auto& other = static_cast<Collider&>(*b);
        ToSide(event.a,
               [&](Component& c) { begin ? c.OnTriggerBegin(other) : c.OnTriggerEnd(other); });
      }
      // Looked up only now, because the handlers of side a have run in between and may have
      // changed what is still there.
      if (Component* a = event.a.collider.get()) {
        auto& other = static_cast<Collider&>(*a);
        ToSide(event.b,
               [&](Component& c) { begin ? c.OnTriggerBegin(other) : c.OnTriggerEnd(other); });
      }
      break;
    }
    case ContactKind::CollisionBegin: {
      Component* a = event.a.collider.get();
      Component* b = event.b.collider.get();
      // A Collision points at both colliders, so if either is gone neither side is told. A trigger
      // event needs only the partner of the side it calls.
      if (!a || !b) break;
      auto& colliderA = static_cast<Collider&>(*a);
      auto& colliderB = static_cast<Collider&>(*b);
      const Collision forA = MakeCollision(colliderA, colliderB, event.data, false);
      ToSide(event.a, [&](Component& c) { c.OnContactBegin(forA); });
      // The handlers of side a may have removed a collider, and the mirrored Collision needs both
      // again.
      if (!event.a.collider.get() || !event.b.collider.get()) break;
      const Collision forB = MakeCollision(colliderB, colliderA, event.data, true);
      ToSide(event.b, [&](Component& c) { c.OnContactBegin(forB); });
      break;
    }
    case ContactKind::TriggerBegin2D:
    case ContactKind::TriggerEnd2D: {
      const bool begin = event.kind == ContactKind::TriggerBegin2D;
      if (Component* b = event.b.collider.get()) {
        auto& other = static_cast<Collider2D&>(*b);
        ToSide(event.a,
               [&](Component& c) { begin ? c.OnTriggerBegin2D(other) : c.OnTriggerEnd2D(other); });
      }
      if (Component* a = event.a.collider.get()) {
        auto& other = static_cast<Collider2D&>(*a);
        ToSide(event.b,
               [&](Component& c) { begin ? c.OnTriggerBegin2D(other) : c.OnTriggerEnd2D(other); });
      }
      break;
    }
  }
}

PairTracker::PairTracker(bool twoD, SideOf sideOf) : twoD_(twoD), sideOf_(sideOf) {
  collecting_.reserve(256);
  touching_.reserve(256);
  contacts_.reserve(256);
  begins_.reserve(256);
}

bool PairTracker::WasTouchingSolid(uint64_t key) const {
  // The binary search needs touching_ sorted by key: Commit leaves it so and Forget erases without
  // reordering. While a step is being collected, it still holds the step before.
  const auto it = std::lower_bound(touching_.begin(), touching_.end(), key,
                                   [](const PairRecord& p, uint64_t k) { return p.key < k; });
  return it != touching_.end() && it->key == key && !it->trigger;
}

void PairTracker::Commit(ContactLedger& ledger) {
  // Both the merging of duplicates and the walk below need equal keys side by side and the rest
  // ascending.
  std::sort(collecting_.begin(), collecting_.end(),
            [](const PairRecord& x, const PairRecord& y) { return x.key < y.key; });
  // One record per pair; a pair met through several manifolds keeps its deepest contact.
  size_t kept = 0;
  for (size_t i = 0; i < collecting_.size(); ++i) {
    if (kept > 0 && collecting_[kept - 1].key == collecting_[i].key) {
      PairRecord& into = collecting_[kept - 1];
      const PairRecord& more = collecting_[i];
      auto depth = [&](const PairRecord& p) {
        // Separation is negative when shapes overlap, so the smaller value is deeper: -0.02 wins
        // over -0.01.
        return contacts_[static_cast<size_t>(p.contact)].points[0].separation;
      };
      if (more.contact >= 0 && (into.contact < 0 || depth(more) < depth(into)))
        into.contact = more.contact;
      continue;
    }
    if (kept != i) collecting_[kept] = collecting_[i];
    ++kept;
  }
  collecting_.resize(kept);

  begins_.clear();
  size_t i = 0;
  size_t j = 0;
  // Walks both sorted lists at once. If 1-2 and 1-3 touched before and 1-3 and 2-4 touch now, 1-2
  // ends, 1-3 stays and 2-4 begins.
  while (i < touching_.size() || j < collecting_.size()) {
    if (j == collecting_.size() ||
        (i < touching_.size() && touching_[i].key < collecting_[j].key)) {
      Emit(ledger, touching_[i++], false);
    } else if (i == touching_.size() || collecting_[j].key < touching_[i].key) {
      // Begins are only noted by index here, so that the leaves are queued first; collecting_ must
      // stay as it is until they are emitted.
      begins_.push_back(static_cast<uint32_t>(j++));
    } else {
      // Still touching; a collider that turned trigger (or back) ends one kind and begins
      // the other.
      if (touching_[i].trigger != collecting_[j].trigger) {
        // For a trigger turned solid this queues a TriggerEnd, with CollisionBegin to follow. For
        // a solid turned trigger, Emit drops the end and only TriggerBegin is queued.
        Emit(ledger, touching_[i], false);
        begins_.push_back(static_cast<uint32_t>(j));
      }
      ++i;
      ++j;
    }
  }
  for (uint32_t index : begins_) Emit(ledger, collecting_[index], true);
  // The swap lets both lists keep their storage from step to step.
  std::swap(touching_, collecting_);
  collecting_.clear();
  contacts_.clear();
  // The contacts have just been cleared, so an old index would point into the next step's list.
  for (PairRecord& pair : touching_) pair.contact = -1;
}

void PairTracker::Fill(ContactEvent& event, const PairRecord& pair, bool begin) const {
  if (twoD_) {
    event.kind = begin ? ContactKind::TriggerBegin2D : ContactKind::TriggerEnd2D;
  } else if (pair.trigger) {
    event.kind = begin ? ContactKind::TriggerBegin : ContactKind::TriggerEnd;
  } else {
    // There is no kind for the end of a solid contact, so such a pair must not get here with begin
    // false; Emit and Forget both filter it out.
    event.kind = ContactKind::CollisionBegin;
  }
  // Reads the colliders through the plain pointers, so both must still exist when an event is
  // filled.
  event.a = sideOf_(*pair.a);
  event.b = sideOf_(*pair.b);
  event.data =
      begin && pair.contact >= 0 ? contacts_[static_cast<size_t>(pair.contact)] : ContactData();
}

void PairTracker::Emit(ContactLedger& ledger, const PairRecord& pair, bool begin) const {
  // Solid contacts report their beginning only.
  if (!twoD_ && !pair.trigger && !begin) return;
  // Fill sets the real kind, so the one given to Add does not last.
  Fill(ledger.Add(ContactKind::TriggerBegin), pair, begin);
}

void PairTracker::Forget(const Component& collider, ContactLedger& ledger) {
  // An object being destroyed may be gone by the next Dispatch, when its weak references would no
  // longer resolve.
  const bool now = collider.object().isDestroying();
  auto involves = [&](const PairRecord& p) { return p.a == &collider || p.b == &collider; };
  // Events to deliver at once are made first and delivered after the pairs are gone, since
  // their handlers may disable more colliders.
  std::vector<ContactEvent> leaving;
  for (const PairRecord& pair : touching_) {
    if (!involves(pair) || (!twoD_ && !pair.trigger)) continue;
    if (now) {
      Fill(leaving.emplace_back(), pair, false);
    } else {
      Emit(ledger, pair, false);
    }
  }
  std::erase_if(touching_, involves);
  for (const ContactEvent& event : leaving) ContactLedger::DeliverNow(event);
}

// Drops the pairs without any leave events. begins_ can stay, since Commit empties it before use.
void PairTracker::Clear() {
  collecting_.clear();
  touching_.clear();
  contacts_.clear();
}

}  // namespace engine::physics_detail
