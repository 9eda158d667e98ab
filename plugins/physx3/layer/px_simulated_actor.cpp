/*
 * Gives actors the layer steps itself their release and actor-flag handling.
 */
#include "px_simulated_actor.h"

#include "px_scene.h"

namespace physx {

void PxSimulatedActor::release() {
  // Removal skips waking the bodies it touched, and after the delete the caller's pointer is dead.
  if (m_scene) m_scene->removeActor(*this, false);
  delete this;
}

void PxSimulatedActor::setActorFlag(PxActorFlag::Enum flag, bool value) {
  // Sets or clears just this flag's bit, leaving the others as they were.
  m_actor_flags = value ? (m_actor_flags | flag) : (m_actor_flags & ~PxU32(flag));
}

}  // namespace physx
