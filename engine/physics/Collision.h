#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

// One point where two solid colliders touch, in world space.
struct ContactPoint {
  glm::vec3 point{0.0f};    // midway between the two surfaces
  glm::vec3 normal{0.0f};   // unit, from the other collider towards this one
  float separation = 0.0f;  // world units; negative while the surfaces overlap
};

// A solid contact as one of the two colliders sees it, handed to OnContactBegin. The
// pointers stay valid for the handler's call only: hold on with Refs.
struct Collision {
  static constexpr int kMaxContacts = 4;

  Collider* collider = nullptr;      // the other collider
  SceneObject* object = nullptr;     // the other collider's object
  Rigidbody* rigidbody = nullptr;    // the other collider's body; null when it is static
  Collider* thisCollider = nullptr;  // the collider of the receiving side
  // Velocity of the receiving side minus that of the other side at the first contact point,
  // before the contact was resolved: world units per second.
  glm::vec3 relativeVelocity{0.0f};
  std::array<ContactPoint, kMaxContacts> contacts{};
  int contactCount = 0;

  // The deepest contact point (there is always at least one).
  const ContactPoint& contact() const { return contacts[0]; }
};

}  // namespace engine
