#pragma once

// An animator controller asset: named parameters, states that play clips, and transitions
// between states on parameter conditions. Loaded from content like any described asset:
//
//   {"type": "AnimatorController",
//    "parameters": [{"name": "Game Start", "type": "Bool"}],
//    "clips": [{"name": "Slide Out", "curves": [
//        {"path": "Panel", "field": "localPosition.x", "interpolation": "Smooth",
//         "keys": [{"time": 0, "value": 0}, {"time": 0.4, "value": -900}]},
//        {"path": "Panel", "component": "CanvasGroup", "field": "alpha",
//         "keys": [{"time": 0, "value": 1}, {"time": 0.4, "value": 0}]}]}],
//    "states": [{"name": "Shown"}, {"name": "Hidden", "clip": "Slide Out"}],
//    "transitions": [{"from": "Shown", "to": "Hidden",
//        "conditions": [{"parameter": "Game Start", "mode": "IsTrue"}]}]}

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Reflection.h"
#include "engine/core/Asset.h"

namespace engine {

enum class AnimParameterType : uint8_t { Float, Bool, Trigger };
EnumInfo DescribeEnum(AnimParameterType*);

enum class AnimConditionMode : uint8_t {
  IsTrue,   // a bool that is true, or a trigger that is set
  IsFalse,  // a bool that is false
  Greater,  // a float above the threshold
  Less,     // a float below the threshold
};
EnumInfo DescribeEnum(AnimConditionMode*);

enum class CurveInterpolation : uint8_t {
  Linear,
  Smooth,  // eases through each key; level at the first and last key
  Step,    // holds each key's value until the next key
};
EnumInfo DescribeEnum(CurveInterpolation*);

struct AnimParameter {
  FALLLINE_RECORD(AnimParameter)

  std::string name;
  AnimParameterType type = AnimParameterType::Float;
  float defaultFloat = 0.0f;
  bool defaultBool = false;

  static void Describe(TypeBuilder<AnimParameter>& t);
};

struct AnimKeyframe {
  FALLLINE_RECORD(AnimKeyframe)

  float time = 0.0f;  // seconds into the clip
  float value = 0.0f;

  static void Describe(TypeBuilder<AnimKeyframe>& t);
};

// One animated value. Without a component, `field` is a transform property of the object:
// "localPosition.x" (y, z), "localEulerAngles.x" (degrees; y, z) or "localScale.x" (y, z).
// With a component (its type name, as in the content), `field` is one of its float fields
// ("alpha"), or one part of a vector or colour field ("anchoredPosition.y", "color.a").
struct AnimCurve {
  FALLLINE_RECORD(AnimCurve)

  std::string path;  // "" for the animator's own object, else a descendant: "Panel/Title"
  std::string component;
  std::string field;
  CurveInterpolation interpolation = CurveInterpolation::Linear;
  std::vector<AnimKeyframe> keys;  // in increasing time

  static void Describe(TypeBuilder<AnimCurve>& t);
};

// A named operation sent to the animator's object (every component that has it) when the
// clip's clock passes `time`; once per run of the clip.
struct AnimEvent {
  FALLLINE_RECORD(AnimEvent)

  float time = 0.0f;  // seconds into the clip
  std::string operation;

  static void Describe(TypeBuilder<AnimEvent>& t);
};

struct AnimationClip {
  FALLLINE_RECORD(AnimationClip)

  std::string name;
  bool loop = false;    // once: the clip holds its last values at the end
  float length = 0.0f;  // seconds; 0 for the time of the last key of any curve
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;  // only those of a state's own clip are sent

  static void Describe(TypeBuilder<AnimationClip>& t);
};

// A clip of a 1D blend and the parameter value at which it has its full weight.
struct AnimBlendMotion {
  FALLLINE_RECORD(AnimBlendMotion)

  std::string clip;  // "" for no motion: adds nothing
  float threshold = 0.0f;

  static void Describe(TypeBuilder<AnimBlendMotion>& t);
};

// Weighs its motions by a float parameter: between two thresholds the two neighbouring
// motions share the weight linearly; beyond the ends the end motion has it all. The
// weighted motions ADD to the state's clip (or to the rest pose), so clips of a blend hold
// offsets: several blends on one state bend the pose independently.
struct AnimBlend {
  FALLLINE_RECORD(AnimBlend)

  std::string parameter;
  std::vector<AnimBlendMotion> motions;

  static void Describe(TypeBuilder<AnimBlend>& t);
};

struct AnimState {
  FALLLINE_RECORD(AnimState)

  std::string name;
  std::string clip;    // "" for a state that plays no clip of its own
  float speed = 1.0f;  // scales the state's clock
  std::vector<AnimBlend> blends;

  static void Describe(TypeBuilder<AnimState>& t);
};

struct AnimCondition {
  FALLLINE_RECORD(AnimCondition)

  std::string parameter;
  AnimConditionMode mode = AnimConditionMode::IsTrue;
  float threshold = 0.0f;  // Greater and Less

  static void Describe(TypeBuilder<AnimCondition>& t);
};

// Taken when all its conditions hold and, with an exit time, once the state's clock has
// reached that many lengths of its clip (1: the end of the first run). A transition takes
// the triggers of its conditions: they are reset as it fires.
struct AnimTransition {
  FALLLINE_RECORD(AnimTransition)

  std::string from;  // "" from any state (but never into the state already playing)
  std::string to;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;  // in lengths of the state's clip
  float duration = 0.0f;  // seconds of cross-fade; 0 switches at once

  static void Describe(TypeBuilder<AnimTransition>& t);
};

class AnimatorController : public Asset {
  FALLLINE_ASSET(AnimatorController)

 public:
  std::vector<AnimParameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  std::string defaultState;  // "" for the first state

  // The first problem with the controller's names, keys and conditions ("" when there is
  // none), with the path of the bad value: "/transitions/1/to: no state \"Hiden\"".
  // Components and fields that curves name are checked by each animator that plays them.
  std::string Check() const;

  const AnimParameter* FindParameter(std::string_view name) const;
  const AnimationClip* FindClip(std::string_view name) const;
  int FindState(std::string_view name) const;  // -1 when absent

  static void Describe(TypeBuilder<AnimatorController>& t);
};

// The value of a curve at `time` seconds (before the first key: the first value; after
// the last: the last). 0 for a curve without keys.
float EvaluateCurve(const AnimCurve& curve, float time);

// The length of a clip in seconds: its own, or the time of its last key.
float ClipLength(const AnimationClip& clip);

}  // namespace engine
