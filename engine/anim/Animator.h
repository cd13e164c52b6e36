#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace engine {

// Plays an animator controller on its object and the object's descendants.
//
// Content fields:
//   controller    AnimatorController  what it plays (null: it does nothing)
//   speed         float 1             scales the animation clock (settable at run time)
//   unscaledTime  bool false          follow real time instead of the game's scaled time
//
// Every frame it takes the first transition that can fire from the current state (those
// from any state first), advances the clocks and writes the state's values. A cross-fade
// blends from the values as they stood when the transition began to the new state's; the
// new state is the current one from that moment. Values a state does not animate are left
// as they are.
//
// Curves are bound to their objects and fields when the animator starts (and again after
// SetController or Rebind); a curve whose object, component or field is missing is left out
// with a warning in the log. Parameters may be read and set before that, even before the
// animator's own creation handler has run.
class Animator : public Component {
  FALLLINE_COMPONENT(Animator)

 public:
  AnimatorController* controller = nullptr;
  float speed = 1.0f;
  bool unscaledTime = false;

  void SetController(AnimatorController* newController);
  // Binds the curves again: after the hierarchy or the controller changed.
  void Rebind();

  // Setting a parameter the controller does not have, or of another type, does nothing but
  // warn (once per name).
  void SetFloat(std::string_view name, float value);
  void SetBool(std::string_view name, bool value);
  // A trigger stays set until a transition takes it or it is reset.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // bools and triggers
  bool HasParameter(std::string_view name) const;

  // Jumps to a state at once, from its start.
  void Play(std::string_view state);
  // "" without a controller.
  const std::string& currentState() const;
  bool IsInTransition() const { return fadeDuration_ > 0.0f; }
  // Seconds on the current state's clock, and that in lengths of its clip.
  float stateTime() const { return stateTime_; }
  float normalizedTime() const;

  // One step of `seconds` of animation time (the frame handler passes the frame time
  // times speed).
  void Advance(float seconds);

  void OnStart() override;
  void OnFrame() override;
  std::string CheckContent() const override;

  static void Describe(TypeBuilder<Animator>& t);

 private:
  enum class Target : uint8_t { Position, Euler, Scale, Field };

  // One animated value of one object.
  struct Binding {
    Target target = Target::Field;
    int axis = 0;
    Ref<SceneObject> object;
    float* field = nullptr;
    std::weak_ptr<const void> fieldOwner;
    int euler = -1;      // Euler: index into eulers_
    float rest = 0.0f;   // the value when bound
    float value = 0.0f;  // this frame's pose
    float from = 0.0f;   // at the start of the running cross-fade
    bool touched = false;
  };
  // Euler angles of an object, kept whole: reading them back from the rotation could flip.
  struct EulerTarget {
    Ref<SceneObject> object;
    glm::vec3 degrees{0.0f};
    bool touched = false;
  };
  struct Track {
    int binding;
    const AnimCurve* curve;
  };
  struct BoundClip {
    const AnimationClip* clip = nullptr;
    float length = 0.0f;
    std::vector<Track> tracks;
  };
  struct BoundBlend {
    int parameter = -1;
    std::vector<std::pair<int, float>> motions;  // clip (-1: none), threshold; by threshold
  };
  struct BoundState {
    int clip = -1;
    float length = 0.0f;
    std::vector<BoundBlend> blends;
    std::vector<int> transitions;  // from any state first, then its own, in content order
  };
  struct BoundCondition {
    int parameter = -1;  // -1: the controller has no such parameter; never holds
    AnimConditionMode mode = AnimConditionMode::IsTrue;
    float threshold = 0.0f;
  };
  struct BoundTransition {
    int to = -1;
    bool fromAny = false;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.0f;
    std::vector<BoundCondition> conditions;
  };
  struct ParameterValue {
    float number = 0.0f;
    bool flag = false;
  };

  void EnsureParameters() const;
  void Bind();
  // The parameter of that name if it has one of the types; warns and gives -1 otherwise.
  int ParameterIndex(std::string_view name, AnimParameterType type,
                     AnimParameterType alsoType) const;
  int BindingFor(const AnimCurve& curve, const AnimationClip& clip);
  bool CanFire(const BoundTransition& transition) const;
  void Fire(int transition);
  void EnterState(int state);
  void EvaluatePose();
  // Sends the events of the current state's clip whose time lies in [from, to).
  void SendEvents(float from, float to);
  void AddClip(int clip, float time, float weight);
  float Read(const Binding& binding) const;
  void Write(Binding& binding, float value);
  // Logs a warning the first time `key` comes up; `text` makes it.
  template <typename MakeText>
  void WarnOnce(std::string_view key, MakeText&& text) const;

  // Parameters, as the controller they were made for declares them.
  mutable const AnimatorController* parametersFor_ = nullptr;
  mutable std::vector<ParameterValue> parameters_;
  mutable std::vector<std::string> warned_;

  const AnimatorController* boundTo_ = nullptr;
  std::vector<Binding> bindings_;
  std::vector<EulerTarget> eulers_;
  std::vector<BoundClip> clips_;
  std::vector<BoundState> states_;
  std::vector<BoundTransition> transitions_;

  int state_ = -1;
  float stateTime_ = 0.0f;
  float fadeTime_ = 0.0f;
  float fadeDuration_ = 0.0f;  // 0: not in a cross-fade
};

}  // namespace engine
