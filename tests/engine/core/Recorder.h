/*
 * Gives lifecycle tests a component that logs its handler calls and a scene source filled from
 * code. A test registers builder functions with CodeScenes, the engine calls them through
 * BuildScene, and the objects they make with MakeRecorded report to the list behind Calls().
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace testing_support {

// Every handler call of every Recorder, in order, as "name:Handler".
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Recorder : public engine::Component {
  FALLLINE_COMPONENT(Recorder)

 public:
  // Read at the time of each call, so a Recorder added to a live object logs OnCreate as "r"
  // before the caller can rename it.
  std::string label = "r";
  std::function<void(Recorder&)> onFrame;

  void OnCreate() override { Note("OnCreate"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnStart() override { Note("OnStart"); }
  void OnPhysicsStep() override { Note("OnPhysicsStep"); }
  void OnFrame() override {
    Note("OnFrame");
    // Runs after the note, so whatever the hook triggers is listed behind this OnFrame.
    if (onFrame) onFrame(*this);
  }
  void OnAfterFrame() override { Note("OnAfterFrame"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Ping() { Note("Ping"); }
  void Add(int32_t amount) { Note("Add" + std::to_string(amount)); }

  static void Describe(engine::TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::label)
        .Operation("Ping", &Recorder::Ping)
        .Operation("Add", &Recorder::Add);
  }

 private:
  void Note(const std::string& handler) { Calls().push_back(label + ":" + handler); }
};

// Scenes made in code: a name and a function that fills the scene.
class CodeScenes : public engine::SceneSource {
 public:
  using Builder = std::function<std::vector<engine::SceneObject*>(engine::Scene&)>;

  void Add(std::string name, Builder builder) {
    // Copied here because the next line moves the name away. The vector keeps the order of adding,
    // which the map, sorted by name, would lose.
    order_.push_back(name);
    builders_[std::move(name)] = std::move(builder);
  }
  std::vector<std::string> SceneNames() const override { return order_; }
  std::vector<engine::SceneObject*> BuildScene(std::string_view name,
                                               engine::Scene& scene) override {
    // A name that was never added makes at() throw std::out_of_range.
    return builders_.at(std::string(name))(scene);
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, Builder> builders_;
};

// An object with a Recorder of the given label, detached.
inline engine::SceneObject& MakeRecorded(engine::Scene& scene, const std::string& label,
                                         engine::SceneObject* parent = nullptr) {
  engine::SceneObject& object = scene.CreateObject(label, parent);
  // The object is still detached, so the label is in place before OnCreate is logged.
  object.AddComponent<Recorder>().label = label;
  return object;
}

}  // namespace testing_support
