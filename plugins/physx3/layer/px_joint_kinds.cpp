// The six joint kinds: each builds its Bullet constraint and passes its
// limits and drive on to it.
#include "px_distance_constraint.h"
#include "px_joint.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

namespace physx {

namespace {

// Example: flags 3 with flag 2 cleared gives 1; flags 1 with flag 2 set gives 3.
PxU32 withFlag(PxU32 flags, PxU32 flag, bool value) { return value ? (flags | flag) : (flags & ~flag); }

// Refuses NaN and both infinities.
bool finiteNonNegative(PxReal value) { return std::isfinite(value) && value >= 0; }

// Bullet's motors give up on impulses this large; the drive has no limit.
constexpr btScalar kUnlimitedImpulse = btScalar(1e12);

// Free axes of Bullet's sliders and 6-dof constraints: lower above upper.
constexpr btScalar kFreeLower = 1, kFreeUpper = -1;

}  // namespace

// --- spherical ----------------------------------------------------------------

btTypedConstraint* PxSphericalJoint::buildConstraint() {
  // Runs inside finishCreate before it stores the result, so m_constraint is set here first for
  // applyLimit to see it.
  auto* cone = new btConeTwistConstraint(body(0), body(1), bodyFrame(0), bodyFrame(1));
  m_constraint = cone;
  applyLimit();
  return cone;
}

// Before the constraint exists, applyLimit returns early; the flag is still kept.
void PxSphericalJoint::setSphericalJointFlag(Flag::Enum flag, bool value) {
  m_flags = withFlag(m_flags, flag, value);
  applyLimit();
}

void PxSphericalJoint::setLimitCone(const PxJointLimitCone& limit) {
  // Both angles must lie in [0, pi). The contact distance only has to be finite.
  if (!finiteNonNegative(limit.yAngle) || !finiteNonNegative(limit.zAngle) || limit.yAngle >= btScalar(SIMD_PI) ||
      limit.zAngle >= btScalar(SIMD_PI) || !std::isfinite(limit.contactDistance)) {
    PX_REPORT(eINVALID_PARAMETER, "PxSphericalJoint::setLimitCone: angles must lie in [0, pi)");
    return;
  }
  m_y_angle = limit.yAngle;
  m_z_angle = limit.zAngle;
  m_contact_distance = limit.contactDistance;
  applyLimit();
}

void PxSphericalJoint::getLimitCone(PxReal& yAngle, PxReal& zAngle, PxReal& contactDistance) const {
  yAngle = m_y_angle;
  zAngle = m_z_angle;
  contactDistance = m_contact_distance;
}

void PxSphericalJoint::applyLimit() {
  auto* cone = static_cast<btConeTwistConstraint*>(m_constraint);
  if (!cone) return;
  bool limited = m_flags & Flag::eLIMIT_ENABLED;
  // Bullet's swing 2 turns about the frame's y axis, swing 1 about its z.
  cone->setLimit(4, limited ? m_y_angle : BT_LARGE_FLOAT);
  cone->setLimit(5, limited ? m_z_angle : BT_LARGE_FLOAT);
  // Index 3 is the twist about x. It stays at BT_LARGE_FLOAT whatever the flag, so twist is always
  // free.
  cone->setLimit(3, BT_LARGE_FLOAT);
}

// --- revolute -----------------------------------------------------------------

btTypedConstraint* PxRevoluteJoint::buildConstraint() {
  // Bullet's hinge turns about its frames' z axis, ours about x: a quarter
  // turn about y brings z onto x.
  btTransform zToX(btQuaternion(btVector3(0, 1, 0), btScalar(SIMD_HALF_PI)));
  // A +90° turn about y takes (0,0,1) to (1,0,0), so the hinge's z axis lies along each frame's x
  // axis.
  auto* hinge = new btHingeConstraint(body(0), body(1), bodyFrame(0) * zToX, bodyFrame(1) * zToX);
  m_constraint = hinge;
  applyDrive();
  return hinge;
}

void PxRevoluteJoint::setRevoluteJointFlag(Flag::Enum flag, bool value) {
  m_flags = withFlag(m_flags, flag, value);
  applyDrive();
}

void PxRevoluteJoint::setDriveVelocity(PxReal velocity) {
  if (!std::isfinite(velocity)) {
    PX_REPORT(eINVALID_PARAMETER, "PxRevoluteJoint::setDriveVelocity: the velocity must be finite");
    return;
  }
  m_drive_velocity = velocity;
  applyDrive();
}

void PxRevoluteJoint::applyDrive() {
  auto* hinge = static_cast<btHingeConstraint*>(m_constraint);
  if (!hinge) return;
  // Called also when the drive is off, so clearing the flag switches the motor off.
  hinge->enableAngularMotor((m_flags & Flag::eDRIVE_ENABLED) != 0, m_drive_velocity, kUnlimitedImpulse);
  // Wakes the bodies so that a new drive state acts on resting actors.
  for (PxRigidActor* actor : m_actors)
    if (actor) actor->body()->activate(true);
}

// --- fixed --------------------------------------------------------------------

btTypedConstraint* PxFixedJoint::buildConstraint() {
  // Has no settings to apply, so it does not touch m_constraint; finishCreate stores the result.
  return new btFixedConstraint(body(0), body(1), bodyFrame(0), bodyFrame(1));
}

// --- distance -----------------------------------------------------------------

btTypedConstraint* PxDistanceJoint::buildConstraint() {
  // Only the frames' origins are used; their orientations play no part in a distance.
  auto* distance = new layer::DistanceConstraint(body(0), body(1), bodyFrame(0).getOrigin(), bodyFrame(1).getOrigin());
  m_constraint = distance;
  applyLimits();
  return distance;
}

void PxDistanceJoint::setDistanceJointFlag(Flag::Enum flag, bool value) {
  m_flags = withFlag(m_flags, flag, value);
  applyLimits();
}

void PxDistanceJoint::setLength(PxReal value, PxReal& field, const char* what) {
  if (!finiteNonNegative(value)) {
    PX_REPORT(eINVALID_PARAMETER, "PxDistanceJoint::%s: must be >= 0", what);
    return;
  }
  field = value;
  applyLimits();
}

void PxDistanceJoint::setMinDistance(PxReal distance) { setLength(distance, m_min, "setMinDistance"); }
void PxDistanceJoint::setMaxDistance(PxReal distance) { setLength(distance, m_max, "setMaxDistance"); }
void PxDistanceJoint::setTolerance(PxReal tolerance) { setLength(tolerance, m_tolerance, "setTolerance"); }

void PxDistanceJoint::applyLimits() {
  auto* distance = static_cast<layer::DistanceConstraint*>(m_constraint);
  if (!distance) return;
  // Example: a minimum of 1 with tolerance 0.025 gives a lower limit of 0.975; a minimum of 0.01
  // gives 0, not -0.015. A disabled side passes -1, which no enabled limit can be, since enabled
  // limits are never negative.
  btScalar lower = (m_flags & Flag::eMIN_DISTANCE_ENABLED) ? std::max(btScalar(0), m_min - m_tolerance) : -1;
  btScalar upper = (m_flags & Flag::eMAX_DISTANCE_ENABLED) ? m_max + m_tolerance : -1;
  distance->setLimits(lower, upper);
}

// --- prismatic ----------------------------------------------------------------

// NOTE: a 6-dof constraint rather than Bullet's slider, whose limit keeps
// pushing a body back off the limit after it arrives.
btTypedConstraint* PxPrismaticJoint::buildConstraint() {
  auto* d6 = new btGeneric6DofSpring2Constraint(body(0), body(1), bodyFrame(0), bodyFrame(1));
  // Locks the y and z slides and all three rotations at [0, 0]. applyLimit sets axis 0.
  for (int axis = 1; axis < 6; ++axis) d6->setLimit(axis, 0, 0);
  m_constraint = d6;
  applyLimit();
  return d6;
}

void PxPrismaticJoint::setPrismaticJointFlag(Flag::Enum flag, bool value) {
  m_flags = withFlag(m_flags, flag, value);
  applyLimit();
}

void PxPrismaticJoint::setLimit(const PxJointLinearLimitPair& limit) {
  if (!std::isfinite(limit.lower) || !std::isfinite(limit.upper) || limit.lower > limit.upper ||
      !std::isfinite(limit.contactDistance)) {
    PX_REPORT(eINVALID_PARAMETER, "PxPrismaticJoint::setLimit: needs lower <= upper");
    return;
  }
  m_limit = limit;
  applyLimit();
}

void PxPrismaticJoint::applyLimit() {
  auto* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_constraint);
  if (!d6) return;
  bool limited = m_flags & Flag::eLIMIT_ENABLED;
  // With the limit off, lower > upper leaves x free. With it on, for example, [-1, 2] lets frame 1
  // slide from -1 to 2.
  d6->setLimit(0, limited ? m_limit.lower : kFreeLower, limited ? m_limit.upper : kFreeUpper);
  // Restitution is passed on even while the limit is off.
  d6->setBounce(0, m_limit.restitution);
}

// --- D6 -----------------------------------------------------------------------

btTypedConstraint* PxD6Joint::buildConstraint() {
  auto* d6 = new btGeneric6DofSpring2Constraint(body(0), body(1), bodyFrame(0), bodyFrame(1));
  // Every axis starts locked; setMotion frees them one at a time.
  for (int axis = 0; axis < 6; ++axis) d6->setLimit(axis, 0, 0);
  return d6;
}

void PxD6Joint::setMotion(Axis::Enum axis, Motion::Enum motion) {
  // An axis out of range is dropped without a report. Both eLOCKED and eLIMITED take the else
  // branch below, which locks the axis at [0, 0].
  if (axis < 0 || axis > 5) return;
  m_motion[axis] = motion;
  auto* d6 = static_cast<btGeneric6DofSpring2Constraint*>(m_constraint);
  if (!d6) return;
  if (motion == Motion::eFREE)
    d6->setLimit(axis, kFreeLower, kFreeUpper);
  else
    d6->setLimit(axis, 0, 0);
}

}  // namespace physx
