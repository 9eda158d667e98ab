// Bullet's sequential-impulse solver with joints that break as the SDK's
// do: on the force a joint carries against the break force, or on the
// torque it carries about its frame against the break torque. Bullet's own
// test holds one threshold against every row of a constraint alike.
#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace physx {
namespace layer {

class JointBreakingSolver : public btSequentialImpulseConstraintSolver {
 protected:
  btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                         const btContactSolverInfo& info) override;

 private:
  // Disables each joint whose rows carried more than it may bear over the
  // step; the rows of one constraint lie together in the pool.
  void breakOverloadedJoints(btScalar dt);
};

}  // namespace layer
}  // namespace physx
