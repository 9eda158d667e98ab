#include "px_joint_breaking_solver.h"

#include "px_joint.h"

namespace physx {
namespace layer {

btScalar JointBreakingSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                            const btContactSolverInfo& info) {
  breakOverloadedJoints(info.m_timeStep);
  return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

void JointBreakingSolver::breakOverloadedJoints(btScalar dt) {
  const btConstraintArray& rows = m_tmpSolverNonContactConstraintPool;
  for (int first = 0, end = 0; first < rows.size(); first = end) {
    const void* owner = rows[first].m_originalContactPoint;
    end = first;
    while (end < rows.size() && rows[end].m_originalContactPoint == owner) ++end;
    auto* constraint = static_cast<btTypedConstraint*>(const_cast<void*>(owner));
    auto* joint = static_cast<PxJoint*>(constraint->getUserConstraintPtr());
    if (!joint) continue;
    // The impulse the joint gave a body that moves, about that body's mass
    // centre. NOTE: how Bullet shares a load among rows is its own affair
    // (a hinge carries a load beside its pivot on the lever arms of its
    // linear rows), so the torque is taken about the joint's frame.
    int side = joint->body(0).getInvMass() > 0 ? 0 : 1;
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    for (int r = first; r < end; ++r) {
      const btSolverConstraint& row = rows[r];
      linear += (side == 0 ? row.m_contactNormal1 : row.m_contactNormal2) * row.m_appliedImpulse;
      angular += (side == 0 ? row.m_relpos1CrossNormal : row.m_relpos2CrossNormal) * row.m_appliedImpulse;
    }
    btVector3 lever = joint->body(side).getCenterOfMassPosition() - joint->worldPivot(side);
    btVector3 about_frame = angular + lever.cross(linear);
    PxReal force, torque;
    joint->getBreakForce(force, torque);
    if (linear.length() > btScalar(force) * dt || about_frame.length() > btScalar(torque) * dt)
      constraint->setEnabled(false);
  }
}

}  // namespace layer
}  // namespace physx
