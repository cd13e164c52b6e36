#pragma once

#include <string>
#include <vector>

#include "engine/content/Reflection.h"
#include "engine/content/Value.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {


// One call a designer wires in the content: an operation by name on the components of a
// target object, with one fixed argument.
struct HookCall {
  FALLLINE_RECORD(HookCall)

  Ref<SceneObject> target;
  std::string operation;
  Value argument;

  static void Describe(TypeBuilder<HookCall>& t) {
    t.Field("target", &HookCall::target)
        .Field("operation", &HookCall::operation)
        .Field("argument", &HookCall::argument);
  }
};

// A list of content-configured calls, raised in order like a callback. In the content it
// is an array: [{"target": "Path/To/Object", "operation": "Play", "argument": 1}].
// Calls whose target is gone are skipped.
class ContentHook {
 public:
  using ListType = std::vector<HookCall>;
  ListType calls;

  ListType& items() { return calls; }
  void Raise() const;
  bool empty() const { return calls.empty(); }
};

}  // namespace engine
