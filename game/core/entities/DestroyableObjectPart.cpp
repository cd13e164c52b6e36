/*
 * Turns each solid contact of a piece into a play request, whatever was hit; a piece without a
 * sound player stays silent.
 */
#include "game/core/entities/DestroyableObjectPart.h"

#include "game/core/sound/PlayRandomSound.h"

namespace Kestrel::Core::Entities {

void DestroyableObjectPart::Describe(engine::TypeBuilder<DestroyableObjectPart>& t) {
  t.Field("randomSound", &DestroyableObjectPart::randomSound);
}

void DestroyableObjectPart::OnContactBegin(const engine::Collision& /*collision*/) {
  if (Sound::PlayRandomSound* sound = randomSound.get()) sound->Play();
}

}  // namespace Kestrel::Core::Entities
