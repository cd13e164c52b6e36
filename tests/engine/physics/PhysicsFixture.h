#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsMaterial.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace physics_testing {

// Every notification any ContactLog received, in order, as "Receiver:Event:Other".
inline std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}

// Notes every notification its object receives; `react` runs after each one.
class ContactLog : public engine::Component {
  FALLLINE_COMPONENT(ContactLog)

 public:
  std::function<void(ContactLog&, const std::string& event, engine::SceneObject& other)> react;
  engine::Collision lastCollision;
  int collisions = 0;

  void OnTriggerBegin(engine::Collider& other) override { Note("TriggerBegin", other.object()); }
  void OnTriggerEnd(engine::Collider& other) override { Note("TriggerEnd", other.object()); }
  void OnTriggerBegin2D(engine::Collider2D& other) override {
    Note("TriggerBegin2D", other.object());
  }
  void OnTriggerEnd2D(engine::Collider2D& other) override { Note("TriggerEnd2D", other.object()); }
  void OnContactBegin(const engine::Collision& collision) override {
    lastCollision = collision;
    ++collisions;
    Note("ContactBegin", *collision.object);
  }

 private:
  void Note(const std::string& event, engine::SceneObject& other) {
    Heard().push_back(object().name() + ":" + event + ":" + other.name());
    if (react) react(*this, event, other);
  }
};

class PhysicsTest : public testing::Test {
 protected:
  void SetUp() override {
    Heard().clear();
    physics = &engine.RequireSystem<engine::PhysicsSystem>();
  }
  void TearDown() override { Heard().clear(); }

  // One frame of exactly one physics step.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) engine.Tick(kStep);
  }

  // A detached object; nothing runs until its root is brought to life with Live.
  engine::SceneObject& Make(const std::string& name, const glm::vec3& position = glm::vec3(0.0f),
                            engine::SceneObject* parent = nullptr) {
    engine::SceneObject& object = engine.scene().CreateObject(name, parent);
    object.transform().SetLocalPosition(position);
    return object;
  }
  engine::SceneObject& Live(engine::SceneObject& root) {
    engine.scene().Attach(root);
    return root;
  }

  // A dynamic ball with a contact log, detached.
  engine::SceneObject& Ball(const std::string& name, const glm::vec3& position,
                            float radius = 0.5f) {
    engine::SceneObject& ball = Make(name, position);
    ball.AddComponent<engine::Rigidbody>();
    ball.AddComponent<engine::SphereCollider>().SetRadius(radius);
    ball.AddComponent<ContactLog>();
    return ball;
  }
  // A static box with a contact log, detached.
  engine::SceneObject& Block(const std::string& name, const glm::vec3& position,
                             const glm::vec3& size, bool trigger = false) {
    engine::SceneObject& block = Make(name, position);
    auto& box = block.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    block.AddComponent<ContactLog>();
    return block;
  }
  // Flat ground whose top is the plane z = 0.
  engine::SceneObject& Ground() {
    return Block("Ground", glm::vec3(0.0f, 0.0f, -0.5f), glm::vec3(200.0f, 200.0f, 1.0f));
  }

  static engine::Rigidbody& Body(engine::SceneObject& object) {
    return *object.GetComponent<engine::Rigidbody>();
  }
  static ContactLog& Log(engine::SceneObject& object) { return *object.GetComponent<ContactLog>(); }

  static constexpr float kStep = 0.02f;  // the default physics step, seconds
  engine::Engine engine;
  engine::PhysicsSystem* physics = nullptr;
};

}  // namespace physics_testing
