// Joints between the plug-in's actors, or an actor and the world.
#include "physx3.h"

#include "vexa3d/core.h"

#include <algorithm>

using namespace physx;

namespace physx3 {

namespace {

// Builds the SDK joint for a host kind. Any other type answers null, which create_joint turns into
// 0.
PxJoint* create_kind(int type, PxPhysics& physics, PxRigidActor* a0, const PxTransform& f0, PxRigidActor* a1,
                     const PxTransform& f1) {
  switch (type) {
    case JOINT_SPHERICAL:
      return PxSphericalJointCreate(physics, a0, f0, a1, f1);
    case JOINT_REVOLUTE:
      return PxRevoluteJointCreate(physics, a0, f0, a1, f1);
    case JOINT_FIXED:
      return PxFixedJointCreate(physics, a0, f0, a1, f1);
    case JOINT_DISTANCE: {
      PxDistanceJoint* joint = PxDistanceJointCreate(physics, a0, f0, a1, f1);
      // Tolerance 0 gives the distance limits no slack before they act.
      if (joint) joint->setTolerance(0);
      return joint;
    }
    case JOINT_PRISMATIC:
      return PxPrismaticJointCreate(physics, a0, f0, a1, f1);
    case JOINT_D6:
      return PxD6JointCreate(physics, a0, f0, a1, f1);
    default:
      return nullptr;
  }
}

constexpr float kPi = 3.14159265f;

PxTransform frame(const vexa3d::vec3& position, const vexa3d::quat& rotation) {
  // The host quaternion is x, y, z, w, the same order PxQuat takes.
  return PxTransform(PxVec3(position.x, position.y, position.z), PxQuat(rotation.x, rotation.y, rotation.z, rotation.w));
}

// The automatic contact distance: a share of the limit's span, capped.
float automatic(float contact_distance, float span, float cap) {
  // -1 asks for the automatic value. A prismatic span of 2 gives min(0.98, 0.01) = 0.01, and a
  // cone whose smaller angle is 0.1 gives min(0.049, 0.1) = 0.049.
  return contact_distance == -1.0f ? std::min(span * 0.49f, cap) : contact_distance;
}

// Only positive infinity counts; negative infinity and NaN pass here and later read as no limit.
bool past_any_limit(float distance) { return std::isinf(distance) && distance > 0; }

template <class J>
J* joint_of_type(void* entry, int type) {
  auto* e = static_cast<JointEntry*>(entry);
  // Null for a missing entry or one of another kind, so a setter never casts a joint to the wrong
  // class.
  return e && e->type == type ? static_cast<J*>(e->joint) : nullptr;
}

}  // namespace

int PhysX3::create_joint(int type, int actor0, const vexa3d::vec3* position0, const vexa3d::quat* rotation0,
                         int actor1, const vexa3d::vec3* position1, const vexa3d::quat* rotation1) {
  if (!m_physics || !position0 || !rotation0 || !position1 || !rotation1) return 0;
  auto* entry0 = static_cast<ActorEntry*>(get_actor_entry(actor0));
  auto* entry1 = static_cast<ActorEntry*>(get_actor_entry(actor1));
  // At least one side must name a known actor, so world on both sides is refused. Every failure
  // answers 0.
  if (!entry0 && !entry1) return 0;
  // A side that is missing or not rigid is the world; the entry still
  // names the actor it was given.
  PxRigidActor* a0 = entry0 ? entry0->actor->is<PxRigidActor>() : nullptr;
  PxRigidActor* a1 = entry1 ? entry1->actor->is<PxRigidActor>() : nullptr;
  PxJoint* joint = create_kind(type, *m_physics, a0, frame(*position0, *rotation0), a1, frame(*position1, *rotation1));
  if (!joint) return 0;
  // The entry is heap-allocated and held in m_joints until release_joint or release_all_joints
  // deletes it.
  JointEntry* entry = new JointEntry{vexa3d::GenId(), type, joint, entry0 ? entry0->actor : nullptr,
                                     entry1 ? entry1->actor : nullptr};
  m_joints.push_back(entry);
  return entry->id;
}

bool PhysX3::release_joint(int joint) {
  auto it = std::find_if(m_joints.begin(), m_joints.end(), [&](JointEntry* e) { return e->id == joint; });
  if (it == m_joints.end()) return false;
  JointEntry* entry = *it;
  // The entry leaves the list before its joint and memory are freed, so no later lookup can find
  // it.
  m_joints.erase(it);
  entry->joint->release();
  delete entry;
  return true;
}

bool PhysX3::release_all_joints() {
  for (JointEntry* entry : m_joints) {
    entry->joint->release();
    delete entry;
  }
  // Always true; the list is emptied after every entry's joint and memory are freed.
  m_joints.clear();
  return true;
}

void* PhysX3::get_joint_entry(int joint) {
  for (JointEntry* entry : m_joints)
    if (entry->id == joint) return entry;
  return nullptr;
}

bool PhysX3::joint_set_break_force(int joint, float force, float torque) {
  auto* entry = static_cast<JointEntry*>(get_joint_entry(joint));
  // NaN and negative values are refused; infinity passes through to the SDK.
  if (!entry || std::isnan(force) || std::isnan(torque) || force < 0 || torque < 0) return false;
  entry->joint->setBreakForce(force, torque);
  return true;
}

bool PhysX3::distance_joint_set_limits(int joint, float min_distance, float max_distance) {
  auto* j = joint_of_type<PxDistanceJoint>(get_joint_entry(joint), JOINT_DISTANCE);
  // NaN is no limit, as is any value not above 0. An infinite limit the
  // joint refuses: its flag would then hold it to the old distance.
  if (!j || past_any_limit(min_distance) || past_any_limit(max_distance)) return false;
  // A limit is on only when it is above 0, so min 0 with max 5 enables just the max, and each
  // disabled limit is stored as 0.
  bool has_max = max_distance > 0, has_min = min_distance > 0;
  j->setMaxDistance(has_max ? max_distance : 0);
  j->setDistanceJointFlag(PxDistanceJoint::Flag::eMAX_DISTANCE_ENABLED, has_max);
  j->setMinDistance(has_min ? min_distance : 0);
  j->setDistanceJointFlag(PxDistanceJoint::Flag::eMIN_DISTANCE_ENABLED, has_min);
  return true;
}

bool PhysX3::joint_reserved_a(int joint) {
  // The lookup's result is unused, and the call always answers false.
  get_joint_entry(joint);
  return false;
}

bool PhysX3::prismatic_joint_set_limits(int joint, float lower, float upper, float contact_distance) {
  auto* j = joint_of_type<PxPrismaticJoint>(get_joint_entry(joint), JOINT_PRISMATIC);
  // Both ends must be finite with lower not above upper; equal ends are allowed.
  if (!j || !std::isfinite(lower) || !std::isfinite(upper) || lower > upper) return false;
  PxJointLinearLimitPair limit;
  limit.restitution = 0;
  limit.bounceThreshold = 2.0f;
  limit.contactDistance = automatic(contact_distance, upper - lower, 0.01f);
  limit.upper = upper;
  limit.lower = lower;
  j->setLimit(limit);
  // The limit is enabled again each time it is set.
  j->setPrismaticJointFlag(PxPrismaticJoint::Flag::eLIMIT_ENABLED, true);
  return true;
}

bool PhysX3::joint_reserved_b(int joint) {
  get_joint_entry(joint);
  return false;
}

bool PhysX3::revolute_joint_set_drive_velocity(int joint, float velocity) {
  auto* j = joint_of_type<PxRevoluteJoint>(get_joint_entry(joint), JOINT_REVOLUTE);
  // A finite velocity also switches the drive on.
  if (!j || !std::isfinite(velocity)) return false;
  j->setDriveVelocity(velocity);
  j->setRevoluteJointFlag(PxRevoluteJoint::Flag::eDRIVE_ENABLED, true);
  return true;
}

bool PhysX3::spherical_joint_set_limit_cone(int joint, float y_angle, float z_angle, float contact_distance) {
  auto* j = joint_of_type<PxSphericalJoint>(get_joint_entry(joint), JOINT_SPHERICAL);
  // Each angle must lie in [0, pi); the !(x >= 0) form also refuses NaN.
  if (!j || !(y_angle >= 0) || !(z_angle >= 0) || y_angle >= kPi || z_angle >= kPi) return false;
  PxJointLimitCone cone;
  cone.bounceThreshold = 0.5f;
  cone.contactDistance = automatic(contact_distance, std::min(y_angle, z_angle), 0.1f);
  cone.yAngle = y_angle;
  cone.zAngle = z_angle;
  j->setLimitCone(cone);
  j->setSphericalJointFlag(PxSphericalJoint::Flag::eLIMIT_ENABLED, true);
  return true;
}

}  // namespace physx3
