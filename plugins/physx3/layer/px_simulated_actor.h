// Actors the layer moves itself, once the rigid bodies have taken their
// step: cloth and particle systems. Bullet has no part in them beyond the
// rigid shapes they meet.
#pragma once

#include "px_actor.h"

class btCollisionWorld;

namespace physx {

namespace layer {
class WorkerPool;
}

class PxSimulatedActor : public PxActor {
 public:
  // Removes the actor from its scene first.
  void release() override;
  void setActorFlag(PxActorFlag::Enum flag, bool value) override;
  PxU32 getActorFlags() const override { return m_actor_flags; }

  // [Internal] one step of dt: the scene's gravity, its rigid bodies as
  // they stand after their step, and the worker threads it may use (null:
  // the caller's only).
  virtual void simulateStep(PxReal dt, const PxVec3& gravity, const btCollisionWorld& world,
                            layer::WorkerPool* workers) = 0;

 protected:
  bool gravityDisabled() const { return m_actor_flags & PxActorFlag::eDISABLE_GRAVITY; }
  PxU32 m_actor_flags = PxActorFlag::eVISUALIZATION;
};

}  // namespace physx
