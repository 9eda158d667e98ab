#include "px_joint_breaking_solver.h"

#include "px_joint.h"

namespace physx {
namespace layer {

namespace {

// A row's direction as body A sees it; the world side of a joint may have
// left one of the two out.
btVector3 sideA(const btVector3& a, const btVector3& b) { return a.fuzzyZero() ? -b : a; }

bool isLinear(const btSolverConstraint& row) {
  return !row.m_contactNormal1.fuzzyZero() || !row.m_contactNormal2.fuzzyZero();
}

}  // namespace

btScalar JointBreakingSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                            const btContactSolverInfo& info) {
  breakOverloadedJoints(info.m_timeStep);
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

void JointBreakingSolver::breakOverloadedJoints(btScalar dt) {
  const btConstraintArray& rows = m_tmpSolverNonContactConstraintPool;
  for (int first = 0, end = 0; first < rows.size(); first = end) {
    const void* owner = rows[first].m_originalContactPoint;
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    for (end = first; end < rows.size() && rows[end].m_originalContactPoint == owner; ++end) {
      const btSolverConstraint& row = rows[end];
      if (isLinear(row))
        linear += sideA(row.m_contactNormal1, row.m_contactNormal2) * row.m_appliedImpulse;
      else
        angular += sideA(row.m_relpos1CrossNormal, row.m_relpos2CrossNormal) * row.m_appliedImpulse;
    }
    auto* constraint = static_cast<btTypedConstraint*>(const_cast<void*>(owner));
    auto* joint = static_cast<PxJoint*>(constraint->getUserConstraintPtr());
    if (!joint) continue;
    PxReal force, torque;
    joint->getBreakForce(force, torque);
    if (linear.length() > btScalar(force) * dt || angular.length() > btScalar(torque) * dt)
      constraint->setEnabled(false);
  }
}

}  // namespace layer
}  // namespace physx
