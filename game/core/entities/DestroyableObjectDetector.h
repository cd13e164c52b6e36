#pragma once

#include "engine/core/Component.h"

namespace Kestrel::Core::Entities {

class DestroyableObject;

// An extra trigger zone of a breakable: whatever enters it is handled as if it had entered
// the breakable's own trigger.
class DestroyableObjectDetector : public engine::Component {
  FALLLINE_COMPONENT(DestroyableObjectDetector)

 public:
  engine::Ref<DestroyableObject> targetObject;  // required

  void OnTriggerBegin(engine::Collider& other) override;

  std::string CheckContent() const override;

  static void Describe(engine::TypeBuilder<DestroyableObjectDetector>& t);
};

}  // namespace Kestrel::Core::Entities
