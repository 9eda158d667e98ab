// Bullet has no distance constraint with separate lower and upper limits:
// this one acts only while the distance between its two pivots is outside
// [minimum, maximum], pulling or pushing along the line between them. A
// maximum of (almost) zero holds the pivots together like a ball joint.
#pragma once

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

namespace physx {
namespace layer {

class DistanceConstraint : public btTypedConstraint {
 public:
  // Pivots in each body's frame.
  DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA, const btVector3& pivotB);
  // A negative bound is no bound.
  void setLimits(btScalar minimum, btScalar maximum);
  btScalar currentDistance() const;

  void getInfo1(btConstraintInfo1* info) override;
  void getInfo2(btConstraintInfo2* info) override;
  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

 private:
  // Below this the line between the pivots has no direction.
  static constexpr btScalar kPointDistance = btScalar(1e-4);
  void worldPivots(btVector3& pa, btVector3& pb) const;
  void pointRows(btConstraintInfo2* info, const btVector3& pa, const btVector3& pb) const;

  btVector3 m_pivot_a, m_pivot_b;
  btScalar m_min = -1, m_max = -1;
};

}  // namespace layer
}  // namespace physx
