/*
 * Carries out the two-sided distance limit as a Bullet typed constraint. In each solver pass,
 * getInfo1 counts the rows needed from the current pivot distance, and getInfo2 fills them in
 * using the same tests. Both see the pivots through worldPivots, which maps each body-frame pivot
 * by its body's centre-of-mass transform. A maximum below kPointDistance gives three point rows;
 * otherwise the constraint has one row along the pivot line while the distance is outside the
 * limits and none inside them.
 */
#include "px_distance_constraint.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace physx {
namespace layer {

DistanceConstraint::DistanceConstraint(btRigidBody& a, btRigidBody& b, const btVector3& pivotA,
                                       const btVector3& pivotB)
    : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b), m_pivot_a(pivotA), m_pivot_b(pivotB) {}

void DistanceConstraint::setLimits(btScalar minimum, btScalar maximum) {
  m_min = minimum;
  m_max = maximum;
}

void DistanceConstraint::worldPivots(btVector3& pa, btVector3& pb) const {
  pa = m_rbA.getCenterOfMassTransform() * m_pivot_a;
  pb = m_rbB.getCenterOfMassTransform() * m_pivot_b;
}

btScalar DistanceConstraint::currentDistance() const {
  btVector3 pa, pb;
  worldPivots(pa, pb);
  return (pb - pa).length();
}

void DistanceConstraint::getInfo1(btConstraintInfo1* info) {
  btScalar d = currentDistance();
  info->nub = 0;
  // The row count has to match what getInfo2 writes. With minimum 1, maximum 2 and distance 2.5
  // there is one row; at distance 1.5 there are none. Below the minimum, pivots closer than
  // kPointDistance get no row, because there is no line to push along.
  if (m_max >= 0 && m_max < kPointDistance)
    info->m_numConstraintRows = 3;
  else if ((m_max >= 0 && d > m_max) || (m_min >= 0 && d < m_min && d > kPointDistance))
    info->m_numConstraintRows = 1;
  else
    info->m_numConstraintRows = 0;
}

// Three rows that pin the pivots together, as a ball joint does.
void DistanceConstraint::pointRows(btConstraintInfo2* info, const btVector3& pa, const btVector3& pb) const {
  btVector3 ra = pa - m_rbA.getCenterOfMassPosition();
  btVector3 rb = pb - m_rbB.getCenterOfMassPosition();
  btScalar k = info->fps * info->erp;
  for (int i = 0; i < 3; ++i) {
    btVector3 axis(0, 0, 0);
    axis[i] = 1;
    int row = i * info->rowskip;
    btVector3 angA = ra.cross(axis), angB = rb.cross(axis);
    for (int j = 0; j < 3; ++j) {
      info->m_J1linearAxis[row + j] = axis[j];
      info->m_J1angularAxis[row + j] = angA[j];
      info->m_J2linearAxis[row + j] = -axis[j];
      info->m_J2angularAxis[row + j] = -angB[j];
    }
    // Scaling by fps times erp turns the position error into a velocity that closes that share of
    // the gap within one step.
    info->m_constraintError[row] = k * (pb[i] - pa[i]);
  }
}

void DistanceConstraint::getInfo2(btConstraintInfo2* info) {
  btVector3 pa, pb;
  worldPivots(pa, pb);
  if (m_max >= 0 && m_max < kPointDistance) {
    pointRows(info, pa, pb);
    return;
  }
  btVector3 delta = pb - pa;
  btScalar d = delta.length();
  if (d <= kPointDistance) return;
  btVector3 n = delta / d;
  btVector3 angA = (pa - m_rbA.getCenterOfMassPosition()).cross(n);
  btVector3 angB = (pb - m_rbB.getCenterOfMassPosition()).cross(n);
  for (int j = 0; j < 3; ++j) {
    info->m_J1linearAxis[j] = n[j];
    info->m_J1angularAxis[j] = angA[j];
    info->m_J2linearAxis[j] = -n[j];
    info->m_J2angularAxis[j] = -angB[j];
  }
  // A positive impulse draws the pivots together: too far only pulls,
  // too near only pushes.
  bool too_far = m_max >= 0 && d > m_max;
  btScalar target = too_far ? m_max : m_min;
  // With maximum 2 at distance 2.5 the error is fps*erp*0.5 and the impulse is held to [0, inf).
  // With minimum 1 at distance 0.6 it is fps*erp*(-0.4) and the impulse is held to (-inf, 0].
  info->m_constraintError[0] = info->fps * info->erp * (d - target);
  info->m_lowerLimit[0] = too_far ? 0 : -SIMD_INFINITY;
  info->m_upperLimit[0] = too_far ? SIMD_INFINITY : 0;
}

}  // namespace layer
}  // namespace physx
