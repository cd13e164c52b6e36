/*
 * Turns a controller's content into index tables and plays them on objects. Binding resolves
 * curves to one shared entry per animated value, and replaces clip, state and parameter names with
 * positions in vectors parallel to the controller's own. A step then runs in a fixed order: at
 * most one transition, the state clock, the clip's events, the fade clock and finally the pose,
 * which is gathered in the bindings before any of it is written to objects. Parameter values live
 * apart from the bound tables, so they survive a rebind to the same controller.
 */
#include "engine/anim/Animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {

const char* TypeName(AnimParameterType type) {
  switch (type) {
    case AnimParameterType::Float:
      return "float";
    case AnimParameterType::Bool:
      return "bool";
    case AnimParameterType::Trigger:
      return "trigger";
  }
  // Reached only by a value outside the enumerators, since the switch covers each of them.
  return "?";
}

// "color.a" -> ("color", 3); "alpha" -> ("alpha", -1); a bad suffix gives axis -2.
std::pair<std::string_view, int> SplitField(std::string_view field) {
  // Splitting at the last dot leaves earlier ones in the name: "a.b.x" gives ("a.b", 0).
  const size_t dot = field.rfind('.');
  if (dot == std::string_view::npos) return {field, -1};
  const std::string_view suffix = field.substr(dot + 1);
  static constexpr std::string_view kXyzw = "xyzw";
  static constexpr std::string_view kRgba = "rgba";
  // -2 differs from the -1 of a plain name, so a bad suffix matches neither a float nor a vector
  // field later on.
  int axis = -2;
  if (suffix.size() == 1) {
    if (size_t i = kXyzw.find(suffix[0]); i != std::string_view::npos) axis = static_cast<int>(i);
    if (size_t i = kRgba.find(suffix[0]); i != std::string_view::npos) axis = static_cast<int>(i);
  }
  return {field.substr(0, dot), axis};
}

// Walks the chain of base types, so a curve may name a base class of the component it animates.
bool IsA(const TypeInfo& type, std::string_view name) {
  for (const TypeInfo* t = &type; t; t = t->base)
    if (t->name == name) return true;
  return false;
}

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Field("unscaledTime", &Animator::unscaledTime)
      .Operation("SetTrigger", &Animator::SetTrigger)
      .Operation("ResetTrigger", &Animator::ResetTrigger)
      .Operation("Play", &Animator::Play);
}

template <typename MakeText>
void Animator::WarnOnce(std::string_view key, MakeText&& text) const {
  // All warnings share this list of keys, which is why some callers put a prefix such as "field "
  // before theirs. The text is built only after this test, so repeated misses cost a search but no
  // formatting.
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.emplace_back(key);
  engine().log().Warning("Animator on {}: {}", object().Path(), text());
}

std::string Animator::CheckContent() const {
  // An empty string means there is no problem, and having no controller counts as none.
  if (!controller) return {};
  const std::string problem = controller->Check();
  if (problem.empty()) return {};
  return fmt::format("controller {}: {}", controller->path(), problem);
}

// ---- parameters ----------------------------------------------------------------------------

void Animator::EnsureParameters() const {
  // Comparing pointers makes this cheap enough to call before each access. Values are rebuilt only
  // when the controller is a different one, so a rebind to the same controller keeps what the game
  // has set.
  if (parametersFor_ == controller) return;
  parametersFor_ = controller;
  parameters_.clear();
  if (!controller) return;
  // One entry is pushed per declared parameter, in the same order, so an index into the
  // controller's list also fits parameters_. A trigger starts unset whatever default it declares.
  for (const AnimParameter& p : controller->parameters)
    parameters_.push_back({p.defaultFloat, p.type != AnimParameterType::Trigger && p.defaultBool});
}

int Animator::ParameterIndex(std::string_view name, AnimParameterType type,
                             AnimParameterType alsoType) const {
  EnsureParameters();
  if (!controller) return -1;
  const auto& declared = controller->parameters;
  for (size_t i = 0; i < declared.size(); ++i) {
    if (declared[i].name != name) continue;
    // Callers that accept a single type pass it twice.
    if (declared[i].type == type || declared[i].type == alsoType) return static_cast<int>(i);
    WarnOnce(name, [&] {
      return fmt::format("\"{}\" is a {} parameter, not a {} one", name, TypeName(declared[i].type),
                         TypeName(type));
    });
    // The search ends at the first parameter of that name, even when its type is wrong.
    return -1;
  }
  WarnOnce(name, [&] { return fmt::format("no parameter \"{}\"", name); });
  return -1;
}

bool Animator::HasParameter(std::string_view name) const {
  // Asks the controller directly, so probing for a missing name logs no warning.
  return controller && controller->FindParameter(name) != nullptr;
}

void Animator::SetFloat(std::string_view name, float value) {
  const int i = ParameterIndex(name, AnimParameterType::Float, AnimParameterType::Float);
  if (i >= 0) parameters_[i].number = value;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = ParameterIndex(name, AnimParameterType::Bool, AnimParameterType::Bool);
  if (i >= 0) parameters_[i].flag = value;
}

void Animator::SetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimParameterType::Trigger, AnimParameterType::Trigger);
  if (i >= 0) parameters_[i].flag = true;
}

void Animator::ResetTrigger(std::string_view name) {
  const int i = ParameterIndex(name, AnimParameterType::Trigger, AnimParameterType::Trigger);
  if (i >= 0) parameters_[i].flag = false;
}

float Animator::GetFloat(std::string_view name) const {
  const int i = ParameterIndex(name, AnimParameterType::Float, AnimParameterType::Float);
  return i >= 0 ? parameters_[i].number : 0.0f;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = ParameterIndex(name, AnimParameterType::Bool, AnimParameterType::Trigger);
  return i >= 0 && parameters_[i].flag;
}

// ---- binding -------------------------------------------------------------------------------

void Animator::SetController(AnimatorController* newController) {
  controller = newController;
  Bind();
}

void Animator::Rebind() {
  Bind();
}

void Animator::OnStart() {
  // SetController, Play or Advance may have bound the animator already. Binding again here would
  // throw away the state they entered.
  if (controller != boundTo_ || state_ < 0) Bind();
}

void Animator::Bind() {
  // Must come before the tables are built, because conditions and blends store indexes into
  // parameters_.
  EnsureParameters();
  boundTo_ = controller;
  bindings_.clear();
  eulers_.clear();
  clips_.clear();
  states_.clear();
  transitions_.clear();
  state_ = -1;
  stateTime_ = 0.0f;
  fadeDuration_ = 0.0f;
  if (!controller) return;
  const AnimatorController& c = *controller;
  // A problem is only logged. Binding goes on, and references that cannot be resolved become -1 or
  // are left out.
  if (const std::string problem = c.Check(); !problem.empty())
    WarnOnce(problem, [&] { return fmt::format("controller {}: {}", c.path(), problem); });

  auto clipIndex = [&c](const std::string& name) {
    const AnimationClip* clip = name.empty() ? nullptr : c.FindClip(name);
    // The pointer's distance from the start of the controller's clips is the clip's index, which
    // is equally valid in clips_.
    return clip ? static_cast<int>(clip - c.clips.data()) : -1;
  };

  // Clips are bound before states, because a state takes its length from clips_. Tracks keep
  // pointers into the controller's clips and curves, so those vectors must not be reallocated
  // while bound.
  for (const AnimationClip& clip : c.clips) {
    BoundClip bound{&clip, ClipLength(clip), {}};
    for (const AnimCurve& curve : clip.curves) {
      const int binding = BindingFor(curve, clip);
      if (binding >= 0) bound.tracks.push_back({binding, &curve});
    }
    // Pushed even when no curve could be bound, to keep clips_ aligned with the controller's
    // indexes.
    clips_.push_back(std::move(bound));
  }

  for (const AnimState& state : c.states) {
    BoundState bound;
    bound.clip = clipIndex(state.clip);
    if (bound.clip >= 0) bound.length = clips_[bound.clip].length;
    for (const AnimBlend& blend : state.blends) {
      BoundBlend b;
      // Only a float parameter can drive a blend; with any other the index stays -1 and the blend
      // is dropped below.
      if (const AnimParameter* p = c.FindParameter(blend.parameter);
          p && p->type == AnimParameterType::Float)
        b.parameter = static_cast<int>(p - c.parameters.data());
      for (const AnimBlendMotion& motion : blend.motions) {
        const int clip = clipIndex(motion.clip);
        b.motions.emplace_back(clip, motion.threshold);
        // A state without a clip of its own lasts as long as its longest blend clip: clips of 0.8
        // and 1.0 seconds give 1.0.
        if (bound.clip < 0 && clip >= 0) bound.length = std::max(bound.length, clips_[clip].length);
      }
      // EvaluatePose searches for neighbouring thresholds and relies on ascending order. The
      // stable sort keeps motions with equal thresholds in content order.
      std::stable_sort(b.motions.begin(), b.motions.end(),
                       [](const auto& x, const auto& y) { return x.second < y.second; });
      if (b.parameter >= 0) bound.blends.push_back(std::move(b));
    }
    states_.push_back(std::move(bound));
  }

  for (const AnimTransition& transition : c.transitions) {
    BoundTransition bound;
    bound.to = c.FindState(transition.to);
    bound.fromAny = transition.from.empty();
    bound.hasExitTime = transition.hasExitTime;
    bound.exitTime = transition.exitTime;
    // A negative duration becomes 0, which means a cut without a fade.
    bound.duration = std::max(transition.duration, 0.0f);
    for (const AnimCondition& condition : transition.conditions) {
      const AnimParameter* p = c.FindParameter(condition.parameter);
      bound.conditions.push_back({p ? static_cast<int>(p - c.parameters.data()) : -1,
                                  condition.mode, condition.threshold});
    }
    const int from = bound.fromAny ? -1 : c.FindState(transition.from);
    const int index = static_cast<int>(transitions_.size());
    transitions_.push_back(std::move(bound));
    // A transition with an unknown target keeps its place in transitions_ but joins no state's
    // list, so it is never tried.
    if (transitions_.back().to < 0) continue;
    if (from >= 0) states_[from].transitions.push_back(index);
  }
  // From-any transitions go first in every state's list, in content order.
  for (BoundState& state : states_) {
    std::vector<int> any;
    for (size_t i = 0; i < transitions_.size(); ++i)
      if (transitions_[i].fromAny && transitions_[i].to >= 0) any.push_back(static_cast<int>(i));
    state.transitions.insert(state.transitions.begin(), any.begin(), any.end());
  }

  if (states_.empty()) return;
  // Without a default state, or with an unknown one, the first state is entered.
  const int first = c.defaultState.empty() ? 0 : c.FindState(c.defaultState);
  EnterState(first >= 0 ? first : 0);
}

int Animator::BindingFor(const AnimCurve& curve, const AnimationClip& clip) {
  // An empty path means the animator's own object.
  SceneObject* target = curve.path.empty() ? &object() : object().Find(curve.path);
  if (!target) {
    WarnOnce("object " + curve.path,
             [&] { return fmt::format("clip \"{}\": no object \"{}\"", clip.name, curve.path); });
    return -1;
  }

  Binding binding;
  binding.object = target;
  const auto [name, axis] = SplitField(curve.field);
  if (curve.component.empty()) {
    bool known = true;
    if (name == "localPosition") {
      binding.target = Target::Position;
    } else if (name == "localEulerAngles") {
      binding.target = Target::Euler;
    } else if (name == "localScale") {
      binding.target = Target::Scale;
    } else {
      known = false;
    }
    // Transform properties are vectors, so a suffix for axis 0 to 2 is required; "localScale"
    // alone (-1) and "localScale.w" (3) are both refused.
    if (!known || axis < 0 || axis > 2) {
      WarnOnce("field " + curve.field, [&] {
        return fmt::format("clip \"{}\": \"{}\" is not a transform property", clip.name,
                           curve.field);
      });
      return -1;
    }
    binding.axis = axis;
  } else {
    Component* owner = nullptr;
    for (const auto& component : target->components()) {
      // The first matching component wins if the object has several.
      if (IsA(component->GetType(), curve.component)) {
        owner = component.get();
        break;
      }
    }
    const FieldInfo* field = owner ? owner->GetType().FindField(name) : nullptr;
    float* address = nullptr;
    if (field) {
      void* raw = field->address(owner);
      const FieldKind kind = field->type->kind;
      // The field's kind and the suffix must agree: a float takes none, and a vector only an axis
      // it has. Otherwise the address stays null and the curve is refused.
      if (kind == FieldKind::Float && axis == -1) address = static_cast<float*>(raw);
      if (kind == FieldKind::Vec2 && axis >= 0 && axis < 2)
        address = &(*static_cast<glm::vec2*>(raw))[axis];
      if (kind == FieldKind::Vec3 && axis >= 0 && axis < 3)
        address = &(*static_cast<glm::vec3*>(raw))[axis];
      if (kind == FieldKind::Vec4 && axis >= 0 && axis < 4)
        address = &(*static_cast<glm::vec4*>(raw))[axis];
    }
    if (!address) {
      WarnOnce(curve.component + "." + curve.field, [&] {
        if (!owner)
          return fmt::format("clip \"{}\": no {} on \"{}\"", clip.name, curve.component,
                             curve.path);
        return fmt::format(
            "clip \"{}\": {} has no float field \"{}\" (a vector field needs .x, .y, .z or .w)",
            clip.name, curve.component, curve.field);
      });
      return -1;
    }
    binding.target = Target::Field;
    binding.field = address;
    // The token lets Read and Write notice that the component is gone before they follow the raw
    // pointer.
    binding.fieldOwner = owner->lifeToken();
  }

  // One binding per animated value, however many clips animate it.
  for (size_t i = 0; i < bindings_.size(); ++i) {
    const Binding& b = bindings_[i];
    const bool same =
        b.target == Target::Field
            ? b.field == binding.field
            : b.target == binding.target && b.axis == binding.axis && b.object.get() == target;
    // Sharing the entry lets blended clips add up in one value, and keeps the rest value read the
    // first time.
    if (same) return static_cast<int>(i);
  }
  if (binding.target == Target::Euler) {
    auto it = std::find_if(eulers_.begin(), eulers_.end(),
                           [target](const EulerTarget& e) { return e.object.get() == target; });
    if (it == eulers_.end()) {
      // All axes of an object share one entry, so axes without a curve keep the angles read here.
      eulers_.push_back({target, target->transform().localEulerAngles(), false});
      it = eulers_.end() - 1;
    }
    binding.euler = static_cast<int>(it - eulers_.begin());
  }
  // Read needs the euler index for angles, so this comes after the lookup above. The rest value is
  // whatever the object holds at this moment, not a stored default.
  binding.rest = Read(binding);
  bindings_.push_back(std::move(binding));
  return static_cast<int>(bindings_.size()) - 1;
}

// ---- playing -------------------------------------------------------------------------------

void Animator::Play(std::string_view state) {
  // Lets Play work before OnStart, or just after the controller field was assigned directly.
  if (controller != boundTo_) Bind();
  if (!boundTo_) return;
  const int index = boundTo_->FindState(state);
  if (index < 0) {
    WarnOnce(state, [&] { return fmt::format("no state \"{}\"", state); });
    return;
  }
  // Naming the current state restarts it, and a running fade is dropped.
  EnterState(index);
}

const std::string& Animator::currentState() const {
  static const std::string kNone;
  return boundTo_ && state_ >= 0 ? boundTo_->states[state_].name : kNone;
}

float Animator::normalizedTime() const {
  if (state_ < 0) return 0.0f;
  const float length = states_[state_].length;
  // The clock is not wrapped, so a looping clip passes 1: 3 seconds in a 2-second clip give 1.5. A
  // state without length counts as finished, which lets exit times up to 1 pass at once.
  return length > 0.0f ? stateTime_ / length : 1.0f;
}

void Animator::EnterState(int state) {
  state_ = state;
  stateTime_ = 0.0f;
  fadeTime_ = 0.0f;
  fadeDuration_ = 0.0f;
}

bool Animator::CanFire(const BoundTransition& transition) const {
  // Without this, a from-any transition whose conditions still hold would restart its own target
  // again and again.
  if (transition.fromAny && transition.to == state_) return false;
  if (transition.hasExitTime && normalizedTime() < transition.exitTime) return false;
  // All conditions must hold. With none, and no exit time, the transition fires at the first
  // chance.
  for (const BoundCondition& condition : transition.conditions) {
    if (condition.parameter < 0) return false;
    const ParameterValue& value = parameters_[condition.parameter];
    switch (condition.mode) {
      case AnimConditionMode::IsTrue:
        if (!value.flag) return false;
        break;
      case AnimConditionMode::IsFalse:
        if (value.flag) return false;
        break;
      case AnimConditionMode::Greater:
        if (!(value.number > condition.threshold)) return false;
        break;
      case AnimConditionMode::Less:
        if (!(value.number < condition.threshold)) return false;
        break;
    }
  }
  return true;
}

void Animator::Fire(int index) {
  const BoundTransition& transition = transitions_[index];
  for (const BoundCondition& condition : transition.conditions) {
    // Only the triggers named by the transition that fires are used up; others stay set. The
    // indexes are valid here because CanFire refuses a condition with parameter -1.
    if (boundTo_->parameters[condition.parameter].type == AnimParameterType::Trigger)
      parameters_[condition.parameter].flag = false;
  }
  EnterState(transition.to);
  // EnterState has just cleared the fade, so the duration has to be set after it. With 0 the next
  // pose is written in full.
  if (transition.duration > 0.0f) {
    // No new pose has been written yet, so this captures what the old state left, including
    // changes made by other code to positions, scales and fields.
    for (Binding& binding : bindings_) binding.from = Read(binding);
    fadeDuration_ = transition.duration;
  }
}

void Animator::Advance(float seconds) {
  EnsureParameters();
  if (controller != boundTo_) Bind();
  if (state_ < 0) return;

  // Transitions wait until a running fade is over, and at most one fires per step. Triggers set
  // meanwhile stay set and are seen afterwards.
  if (!IsInTransition()) {
    for (int index : states_[state_].transitions) {
      if (CanFire(transitions_[index])) {
        Fire(index);
        break;
      }
    }
  }
  const float before = stateTime_;
  // The state's own speed scales only this clock; the fade below runs on unscaled step time. A
  // state entered just now receives the whole step.
  stateTime_ += seconds * boundTo_->states[state_].speed;
  SendEvents(before, stateTime_);
  if (IsInTransition()) {
    fadeTime_ += seconds;
    // Ending the fade before the pose is evaluated makes this step write the new state's exact
    // values.
    if (fadeTime_ >= fadeDuration_) fadeDuration_ = 0.0f;
  }
  EvaluatePose();
}

void Animator::SendEvents(float from, float to) {
  const int clipIndex = states_[state_].clip;
  // Only the state's own clip sends events, not its blend clips. A step of zero or negative length
  // sends none.
  if (clipIndex < 0 || to <= from) return;
  const BoundClip& bound = clips_[clipIndex];
  if (bound.clip->events.empty()) return;
  const int state = state_;
  // Clip-local times of this step; a looping clip that wrapped sends the rest of the old
  // run and the start of the new one.
  float start = from;
  float end = to;
  if (bound.clip->loop && bound.length > 0.0f) {
    // Both ends are shifted by the same number of whole runs, so end may exceed the length. With
    // length 2, a step from 3.9 to 4.1 becomes 1.9 to 2.1.
    const float run = std::floor(from / bound.length);
    start = from - run * bound.length;
    end = to - run * bound.length;
  }
  for (const AnimEvent& event : bound.clip->events) {
    bool passed = event.time >= start && event.time < end;
    // Covers the start of the new run: in that example an event at 0.05 passes because it lies
    // before 2.1 - 2 = 0.1.
    if (!passed && bound.clip->loop && bound.length > 0.0f && end > bound.length)
      passed = event.time < end - bound.length;
    if (!passed) continue;
    object().Send(event.operation);
    // A receiver that changed the state or the controller ends this step's events.
    if (state_ != state || boundTo_ != controller) return;
  }
}

void Animator::OnFrame() {
  const Time& time = engine().time();
  // The component's speed scales the whole step, so it affects fades as well as state clocks.
  Advance((unscaledTime ? time.unscaledDeltaTime() : time.deltaTime()) * speed);
}

void Animator::AddClip(int clip, float time, float weight) {
  const BoundClip& bound = clips_[clip];
  float t = time;
  if (bound.clip->loop && bound.length > 0.0f) {
    t = std::fmod(time, bound.length);
  } else {
    // A clip that does not loop holds its final pose once its end is reached.
    t = std::min(time, bound.length);
  }
  for (const Track& track : bound.tracks) {
    Binding& binding = bindings_[track.binding];
    const float value = EvaluateCurve(*track.curve, t);
    if (weight < 0.0f) {  // the state's own clip: absolute values
      binding.value = value;
    } else {
      // Weighted clips add to the rest value or to what is already there. With rest 2, values 10
      // and 20 at weights 0.75 and 0.25 give 2 + 7.5 + 5 = 14.5.
      if (!binding.touched) binding.value = binding.rest;
      binding.value += weight * value;
    }
    binding.touched = true;
  }
}

void Animator::EvaluatePose() {
  for (Binding& binding : bindings_) binding.touched = false;
  for (EulerTarget& euler : eulers_) euler.touched = false;

  const BoundState& state = states_[state_];
  // Comes first because it replaces values outright, while the blends below add on top. The
  // negative weight selects that mode.
  if (state.clip >= 0) AddClip(state.clip, stateTime_, -1.0f);
  for (const BoundBlend& blend : state.blends) {
    const auto& motions = blend.motions;
    if (motions.empty()) continue;
    // Every value of the blend is animated, at its rest value when its motion has no weight.
    for (const auto& motion : motions) {
      if (motion.first < 0) continue;
      for (const Track& track : clips_[motion.first].tracks) {
        Binding& binding = bindings_[track.binding];
        if (!binding.touched) binding.value = binding.rest;
        binding.touched = true;
      }
    }
    const float x = parameters_[blend.parameter].number;
    // Below the lowest threshold the first motion gets full weight, as does a lone motion for any
    // parameter value.
    if (x <= motions.front().second || motions.size() == 1) {
      if (motions.front().first >= 0) AddClip(motions.front().first, stateTime_, 1.0f);
      continue;
    }
    if (x >= motions.back().second) {
      if (motions.back().first >= 0) AddClip(motions.back().first, stateTime_, 1.0f);
      continue;
    }
    // x now lies strictly between the outer thresholds, so the search stops before the end. It
    // also steps past equal thresholds, so the divisor below is above zero.
    size_t i = 0;
    while (x >= motions[i + 1].second) ++i;
    // With thresholds 1 and 3 and x = 1.5, w is 0.25: the lower motion gets 0.75 and the upper
    // 0.25. A motion without a clip adds nothing, leaving its share at rest.
    const float w = (x - motions[i].second) / (motions[i + 1].second - motions[i].second);
    if (motions[i].first >= 0 && w < 1.0f) AddClip(motions[i].first, stateTime_, 1.0f - w);
    if (motions[i + 1].first >= 0 && w > 0.0f) AddClip(motions[i + 1].first, stateTime_, w);
  }

  // At 0.1 seconds into a 0.4-second fade this is 0.25, so a value going from 8 to 12 is written
  // as 9.
  const float fade = IsInTransition() ? fadeTime_ / fadeDuration_ : 1.0f;
  for (Binding& binding : bindings_) {
    if (!binding.touched) continue;
    Write(binding,
          fade < 1.0f ? binding.from + (binding.value - binding.from) * fade : binding.value);
  }
  // Angles are applied once per object, after all its axes have been stored by Write.
  for (EulerTarget& euler : eulers_) {
    SceneObject* target = euler.object.get();
    if (euler.touched && target) target->transform().SetLocalEulerAngles(euler.degrees);
  }
}

float Animator::Read(const Binding& binding) const {
  SceneObject* target = binding.object.get();
  // For a vanished object the rest value stands in, so a fade still has a number to start from.
  if (!target) return binding.rest;
  const Transform& t = target->transform();
  switch (binding.target) {
    case Target::Position:
      return t.localPosition()[binding.axis];
    case Target::Scale:
      return t.localScale()[binding.axis];
    case Target::Euler:
      // Taken from the stored angles rather than the transform, so turns made by other code since
      // binding are not seen here.
      return eulers_[binding.euler].degrees[binding.axis];
    case Target::Field:
      return binding.fieldOwner.expired() ? binding.rest : *binding.field;
  }
  return binding.rest;
}

void Animator::Write(Binding& binding, float value) {
  SceneObject* target = binding.object.get();
  if (!target) return;
  Transform& t = target->transform();
  switch (binding.target) {
    case Target::Position: {
      // Reads the whole vector back so that the axes without a binding keep their current values.
      glm::vec3 p = t.localPosition();
      p[binding.axis] = value;
      t.SetLocalPosition(p);
      return;
    }
    case Target::Scale: {
      glm::vec3 s = t.localScale();
      s[binding.axis] = value;
      t.SetLocalScale(s);
      return;
    }
    case Target::Euler: {
      EulerTarget& euler = eulers_[binding.euler];
      // Only stored and marked here; EvaluatePose passes the complete angles to the transform
      // afterwards.
      euler.degrees[binding.axis] = value;
      euler.touched = true;
      return;
    }
    case Target::Field:
      if (!binding.fieldOwner.expired()) *binding.field = value;
      return;
  }
}

}  // namespace engine
