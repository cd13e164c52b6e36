/*
 * Describes an animator controller's records to the reflection layer by field name, looks its
 * parts up by name, checks the whole asset and samples its curves. Parameters, clips and states
 * refer to each other by name rather than by pointer, so Check resolves each reference through the
 * Find methods and reports the first that fails as a path into the content. EvaluateCurve and
 * ClipLength are free functions that read only the curve or clip passed in; they count on the key
 * order that Check enforces.
 */
#include "engine/anim/AnimatorController.h"

#include <fmt/format.h>

#include <algorithm>

namespace engine {

// The pointer only selects the overload and is never read, so callers pass a typed null, as Check
// does. The numbers must stay equal to the enumerators' values, since Check turns a parameter's
// type back into its name through them.
EnumInfo DescribeEnum(AnimParameterType*) {
  return {"AnimParameterType", {{"Float", 0}, {"Bool", 1}, {"Trigger", 2}}};
}

EnumInfo DescribeEnum(AnimConditionMode*) {
  return {"AnimConditionMode", {{"IsTrue", 0}, {"IsFalse", 1}, {"Greater", 2}, {"Less", 3}}};
}

EnumInfo DescribeEnum(CurveInterpolation*) {
  return {"CurveInterpolation", {{"Linear", 0}, {"Smooth", 1}, {"Step", 2}}};
}

void AnimParameter::Describe(TypeBuilder<AnimParameter>& t) {
  t.Field("name", &AnimParameter::name)
      .Field("type", &AnimParameter::type)
      .Field("defaultFloat", &AnimParameter::defaultFloat)
      .Field("defaultBool", &AnimParameter::defaultBool);
}

void AnimKeyframe::Describe(TypeBuilder<AnimKeyframe>& t) {
  t.Field("time", &AnimKeyframe::time).Field("value", &AnimKeyframe::value);
}

void AnimCurve::Describe(TypeBuilder<AnimCurve>& t) {
  t.Field("path", &AnimCurve::path)
      .Field("component", &AnimCurve::component)
      .Field("field", &AnimCurve::field)
      .Field("interpolation", &AnimCurve::interpolation)
      .Field("keys", &AnimCurve::keys);
}

void AnimEvent::Describe(TypeBuilder<AnimEvent>& t) {
  t.Field("time", &AnimEvent::time).Field("operation", &AnimEvent::operation);
}

void AnimationClip::Describe(TypeBuilder<AnimationClip>& t) {
  t.Field("name", &AnimationClip::name)
      .Field("loop", &AnimationClip::loop)
      .Field("length", &AnimationClip::length)
      .Field("curves", &AnimationClip::curves)
      .Field("events", &AnimationClip::events);
}

void AnimBlendMotion::Describe(TypeBuilder<AnimBlendMotion>& t) {
  t.Field("clip", &AnimBlendMotion::clip).Field("threshold", &AnimBlendMotion::threshold);
}

void AnimBlend::Describe(TypeBuilder<AnimBlend>& t) {
  t.Field("parameter", &AnimBlend::parameter).Field("motions", &AnimBlend::motions);
}

void AnimState::Describe(TypeBuilder<AnimState>& t) {
  t.Field("name", &AnimState::name)
      .Field("clip", &AnimState::clip)
      .Field("speed", &AnimState::speed)
      .Field("blends", &AnimState::blends);
}

void AnimCondition::Describe(TypeBuilder<AnimCondition>& t) {
  t.Field("parameter", &AnimCondition::parameter)
      .Field("mode", &AnimCondition::mode)
      .Field("threshold", &AnimCondition::threshold);
}

void AnimTransition::Describe(TypeBuilder<AnimTransition>& t) {
  t.Field("from", &AnimTransition::from)
      .Field("to", &AnimTransition::to)
      .Field("conditions", &AnimTransition::conditions)
      .Field("hasExitTime", &AnimTransition::hasExitTime)
      .Field("exitTime", &AnimTransition::exitTime)
      .Field("duration", &AnimTransition::duration);
}

void AnimatorController::Describe(TypeBuilder<AnimatorController>& t) {
  t.Field("parameters", &AnimatorController::parameters)
      .Field("clips", &AnimatorController::clips)
      .Field("states", &AnimatorController::states)
      .Field("transitions", &AnimatorController::transitions)
      .Field("defaultState", &AnimatorController::defaultState);
}

// A linear search in which the first match wins; Check uses that to find duplicates. The pointer
// points into the vector, so adding or removing parameters can leave it dangling.
const AnimParameter* AnimatorController::FindParameter(std::string_view name) const {
  for (const AnimParameter& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

const AnimationClip* AnimatorController::FindClip(std::string_view name) const {
  for (const AnimationClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

// Gives an index rather than a pointer, so 0 is a valid result and callers must test for a
// negative value.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {

bool IsTransformField(std::string_view field) {
  static constexpr std::string_view kFields[] = {
      "localPosition.x",    "localPosition.y",    "localPosition.z",
      "localEulerAngles.x", "localEulerAngles.y", "localEulerAngles.z",
      "localScale.x",       "localScale.y",       "localScale.z"};
  // Only a whole name matches: "localPosition.x" passes, while "localPosition" or
  // "localPosition.w" does not.
  return std::find(std::begin(kFields), std::end(kFields), field) != std::end(kFields);
}

}  // namespace

// Stops at the first problem. Parameters and clips come before states, and states before
// transitions, so by the time a name is used as a reference, the list it points into has been
// checked for duplicates.
std::string AnimatorController::Check() const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name.empty())
      return fmt::format("/parameters/{}/name: a parameter needs a name", i);
    // The lookup returns the first holder of a name, so a different address means an earlier entry
    // already has it. With "A", "B", "A", index 2 finds index 0 and is the one reported.
    if (FindParameter(parameters[i].name) != &parameters[i])
      return fmt::format("/parameters/{}/name: \"{}\" is named twice", i, parameters[i].name);
  }

  for (size_t i = 0; i < clips.size(); ++i) {
    const AnimationClip& clip = clips[i];
    if (FindClip(clip.name) != &clip)
      return fmt::format("/clips/{}/name: \"{}\" is named twice", i, clip.name);
    for (size_t j = 0; j < clip.curves.size(); ++j) {
      const AnimCurve& curve = clip.curves[j];
      const std::string at = fmt::format("/clips/{}/curves/{}", i, j);
      // An empty component means the object's transform, which has a fixed set of properties. An
      // empty field without a component is also caught here, so the next check matters only for
      // curves that name a component.
      if (curve.component.empty() && !IsTransformField(curve.field)) {
        return fmt::format(
            "{}/field: \"{}\" is not a transform property (localPosition, localEulerAngles or "
            "localScale with .x, .y or .z); give a component for a component's field",
            at, curve.field);
      }
      if (curve.field.empty()) return fmt::format("{}/field: a curve needs a field", at);
      if (curve.keys.empty()) return fmt::format("{}/keys: a curve needs at least one key", at);
      for (size_t k = 1; k < curve.keys.size(); ++k) {
        // Equal times are refused as well as decreasing ones: EvaluateCurve divides by the time
        // between keys, which must not be zero. A single key passes, as the loop starts at the
        // second.
        if (curve.keys[k].time <= curve.keys[k - 1].time)
          return fmt::format("{}/keys/{}/time: keys must come in increasing time", at, k);
      }
    }
  }

  // An empty clip name is allowed, for a state or motion that plays nothing; any other name must
  // exist. Returns the finished message, or an empty string when all is well.
  auto checkClip = [this](const std::string& name, const std::string& at) -> std::string {
    if (name.empty() || FindClip(name)) return {};
    return fmt::format("{}: no clip \"{}\"", at, name);
  };
  // An empty defaultState stands for the first state, so there has to be one.
  if (states.empty()) return "/states: a controller needs at least one state";
  for (size_t i = 0; i < states.size(); ++i) {
    const AnimState& state = states[i];
    if (FindState(state.name) != static_cast<int>(i))
      return fmt::format("/states/{}/name: \"{}\" is named twice", i, state.name);
    if (auto problem = checkClip(state.clip, fmt::format("/states/{}/clip", i)); !problem.empty())
      return problem;
    for (size_t j = 0; j < state.blends.size(); ++j) {
      const AnimBlend& blend = state.blends[j];
      const std::string at = fmt::format("/states/{}/blends/{}", i, j);
      const AnimParameter* parameter = FindParameter(blend.parameter);
      if (!parameter) return fmt::format("{}/parameter: no parameter \"{}\"", at, blend.parameter);
      if (parameter->type != AnimParameterType::Float)
        return fmt::format("{}/parameter: \"{}\" is not a float parameter", at, blend.parameter);
      for (size_t k = 0; k < blend.motions.size(); ++k) {
        if (auto problem =
                checkClip(blend.motions[k].clip, fmt::format("{}/motions/{}/clip", at, k));
            !problem.empty())
          return problem;
      }
    }
  }
  if (!defaultState.empty() && FindState(defaultState) < 0)
    return fmt::format("/defaultState: no state \"{}\"", defaultState);

  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimTransition& transition = transitions[i];
    const std::string at = fmt::format("/transitions/{}", i);
    // An empty source means any state and skips the lookup. The target has no such shorthand and
    // is always looked up.
    if (!transition.from.empty() && FindState(transition.from) < 0)
      return fmt::format("{}/from: no state \"{}\"", at, transition.from);
    if (FindState(transition.to) < 0)
      return fmt::format("{}/to: no state \"{}\"", at, transition.to);
    // With neither a condition nor an exit time, nothing would say when to take the transition.
    if (transition.conditions.empty() && !transition.hasExitTime)
      return fmt::format("{}: a transition needs a condition or an exit time", at);
    for (size_t j = 0; j < transition.conditions.size(); ++j) {
      const AnimCondition& condition = transition.conditions[j];
      const AnimParameter* parameter = FindParameter(condition.parameter);
      if (!parameter) {
        return fmt::format("{}/conditions/{}/parameter: no parameter \"{}\"", at, j,
                           condition.parameter);
      }
      const bool numeric =
          condition.mode == AnimConditionMode::Greater || condition.mode == AnimConditionMode::Less;
      // Greater and Less belong to float parameters, IsTrue and IsFalse to the others; the test
      // fails when only one side is numeric. A Bool with Greater gives true != false, and the
      // message names the modes a Bool takes.
      if (numeric != (parameter->type == AnimParameterType::Float)) {
        return fmt::format("{}/conditions/{}/mode: {} parameters take {}", at, j,
                           *DescribeEnum(static_cast<AnimParameterType*>(nullptr))
                                .NameOf(static_cast<int>(parameter->type)),
                           numeric ? "IsTrue or IsFalse" : "Greater or Less");
      }
      // A trigger with IsFalse gets past the test above, since neither side is numeric, so it is
      // refused separately.
      if (parameter->type == AnimParameterType::Trigger &&
          condition.mode == AnimConditionMode::IsFalse)
        return fmt::format("{}/conditions/{}/mode: a trigger is tested with IsTrue", at, j);
    }
  }
  return {};
}

// A length of zero or less means it is derived. Only each curve's last key is read, which is its
// latest because keys are in increasing time: curves ending at 0.4 and 1.2 give 1.2. A clip
// without keys has length 0.
float ClipLength(const AnimationClip& clip) {
  if (clip.length > 0.0f) return clip.length;
  float length = 0.0f;
  for (const AnimCurve& curve : clip.curves)
    if (!curve.keys.empty()) length = std::max(length, curve.keys.back().time);
  return length;
}

float EvaluateCurve(const AnimCurve& curve, float time) {
  const std::vector<AnimKeyframe>& keys = curve.keys;
  if (keys.empty()) return 0.0f;
  // These two returns also settle a curve with a single key, and leave only times strictly between
  // the first and last key for the search below.
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than the time. It can be neither the first key nor the end, so both
  // i and i + 1 are valid indices. A time exactly on an inner key selects the segment that starts
  // there, so Step changes value right at the key.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const AnimKeyframe& k) { return t < k.time; });
  const size_t i = static_cast<size_t>(next - keys.begin()) - 1;
  const AnimKeyframe& a = keys[i];
  const AnimKeyframe& b = keys[i + 1];
  const float span = b.time - a.time;
  // The fraction of the segment passed, from 0 up to 1. With keys at 0 and 0.4, time 0.1 gives
  // 0.25; for values 0 and -900, Linear then yields -225 and Smooth, level at both ends, about
  // -140.6.
  const float u = (time - a.time) / span;
  switch (curve.interpolation) {
    case CurveInterpolation::Step:
      return a.value;
    case CurveInterpolation::Linear:
      return a.value + (b.value - a.value) * u;
    case CurveInterpolation::Smooth: {
      // Cubic Hermite; each inner key's slope is that of the line through its neighbours,
      // the end keys are level.
      auto slope = [&keys](size_t k) {
        if (k == 0 || k + 1 >= keys.size()) return 0.0f;
        // The neighbours' distance in time is the divisor, so unevenly spaced keys still give a
        // slope in value per second. Keys (0, 0), (1, 2), (2, 6) give the middle one (6 - 0) / (2
        // - 0) = 3.
        return (keys[k + 1].value - keys[k - 1].value) / (keys[k + 1].time - keys[k - 1].time);
      };
      const float u2 = u * u;
      const float u3 = u2 * u;
      // Slopes are per second while u runs over the segment, so each is multiplied by span. At u =
      // 0 only a.value remains and at u = 1 only b.value; neighbouring segments share the slope at
      // their common key, so the curve has no corner there.
      return a.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + slope(i) * span * (u3 - 2.0f * u2 + u) +
             b.value * (3.0f * u2 - 2.0f * u3) + slope(i + 1) * span * (u3 - u2);
    }
  }
  // Reached only when interpolation holds none of the three enumerators; the value is then held as
  // for Step.
  return a.value;
}

}  // namespace engine
