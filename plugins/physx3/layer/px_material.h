// Surface material: two friction coefficients and a restitution.
#pragma once

#include "px_refcounted.h"

namespace physx {

class PxMaterial : public PxRefCounted {
 public:
  PxReal getStaticFriction() const { return m_static_friction; }
  PxReal getDynamicFriction() const { return m_dynamic_friction; }
  PxReal getRestitution() const { return m_restitution; }

 private:
  friend class PxPhysics;
  // Private with PxPhysics as a friend, so materials are built only through PxPhysics or the class
  // itself; the three values are stored exactly as passed, with no range check here.
  PxMaterial(PxReal static_friction, PxReal dynamic_friction, PxReal restitution)
      : m_static_friction(static_friction), m_dynamic_friction(dynamic_friction), m_restitution(restitution) {}
  PxReal m_static_friction, m_dynamic_friction, m_restitution;
};

}  // namespace physx
