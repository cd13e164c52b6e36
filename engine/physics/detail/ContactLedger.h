#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"

namespace engine {
class Component;
class SceneObject;
}  // namespace engine

namespace engine::physics_detail {

enum class ContactKind : uint8_t {
  TriggerBegin,
  TriggerEnd,
  CollisionBegin,
  TriggerBegin2D,
  TriggerEnd2D
};

// A solid contact as the lower-id collider of the pair sees it.
struct ContactData {
  glm::vec3 relativeVelocity{0.0f};
  std::array<ContactPoint, Collision::kMaxContacts> points{};
  int count = 0;
};

// One collider of an event, held weakly: an event may wait for the next dispatch while
// either side is destroyed.
struct ContactSide {
  Ref<Component> collider;
  Ref<SceneObject> object;
  Ref<SceneObject> bodyObject;  // its body's object, when that is another object
};

struct ContactEvent {
  ContactKind kind = ContactKind::TriggerBegin;
  ContactSide a;
  ContactSide b;
  ContactData data;
};

// Two colliders touching in one step; `a` has the lower id.
struct PairRecord {
  uint64_t key = 0;  // (a's id << 32) | b's id
  Component* a = nullptr;
  Component* b = nullptr;
  bool trigger = false;
  int32_t contact = -1;  // a solid pair's new contact, in the tracker's list; -1 when none
};

// The notifications waiting for delivery, in order. Handlers may queue more while a dispatch
// runs (a collider disabled in a handler gives its leaves in the same dispatch).
class ContactLedger {
 public:
  ContactLedger() { events_.reserve(256); }

  ContactEvent& Add(ContactKind kind);
  // Delivers the queued events, those queued meanwhile included.
  void Dispatch();
  // Delivers one event at once, for colliders that are being destroyed (their partners
  // would otherwise never hear that they left).
  static void DeliverNow(const ContactEvent& event);
  void Clear() { events_.clear(); }
  size_t size() const { return events_.size(); }

 private:
  static void Deliver(const ContactEvent& event);
  std::vector<ContactEvent> events_;
};

// The touching pairs of one world from step to step: the world fills `collecting()` during a
// step; Commit turns the differences with the step before into events.
class PairTracker {
 public:
  using SideOf = ContactSide (*)(Component& collider);

  PairTracker(bool twoD, SideOf sideOf);

  std::vector<PairRecord>& collecting() { return collecting_; }
  // The contact of a collected record, for pairs that begin touching this step.
  ContactData& AddContact(PairRecord& record) {
    record.contact = static_cast<int32_t>(contacts_.size());
    return contacts_.emplace_back();
  }
  // Whether the pair touched as a solid pair in the step before (its contact is known).
  bool WasTouchingSolid(uint64_t key) const;
  // Sorts and merges the collected pairs, queues leaves (in key order), then begins (in key
  // order), and keeps the pairs for the next step.
  void Commit(ContactLedger& ledger);
  // Drops every pair of a collider that leaves the world, with a leave for each trigger
  // pair: queued, or delivered at once when the collider's object is being destroyed.
  void Forget(const Component& collider, ContactLedger& ledger);
  void Clear();

  const std::vector<PairRecord>& touching() const { return touching_; }

 private:
  void Emit(ContactLedger& ledger, const PairRecord& pair, bool begin) const;
  void Fill(ContactEvent& event, const PairRecord& pair, bool begin) const;

  bool twoD_;
  SideOf sideOf_;
  std::vector<PairRecord> collecting_;
  std::vector<PairRecord> touching_;
  std::vector<ContactData> contacts_;  // of this step's collected records
  std::vector<uint32_t> begins_;
};

inline uint64_t PairKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
}

}  // namespace engine::physics_detail
