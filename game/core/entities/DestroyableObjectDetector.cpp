/*
 * Passes trigger entries on to a breakable's own handler, unfiltered: the tag check happens there,
 * and the pieces' direction is measured from the breakable, not from this zone.
 */
#include "game/core/entities/DestroyableObjectDetector.h"

#include "game/core/entities/DestroyableObject.h"

namespace Kestrel::Core::Entities {

void DestroyableObjectDetector::Describe(engine::TypeBuilder<DestroyableObjectDetector>& t) {
  t.Field("targetObject", &DestroyableObjectDetector::targetObject);
}

std::string DestroyableObjectDetector::CheckContent() const {
  return targetObject ? "" : "DestroyableObjectDetector needs targetObject";
}

void DestroyableObjectDetector::OnTriggerBegin(engine::Collider& other) {
  targetObject->OnTriggerBegin(other);
}

}  // namespace Kestrel::Core::Entities
