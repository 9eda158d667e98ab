// Joints between two rigid actors, or one actor and the world (a null
// actor), each one Bullet constraint. Local frames are in each actor's
// frame; the world side's frame is in world space. A joint is solved while
// its actors share a scene; when an actor is released its joints break and
// let go of it.
#pragma once

#include "px_actor.h"

class btTypedConstraint;
class btDiscreteDynamicsWorld;

namespace physx {

class PxPhysics;

struct PxJointType {
  enum Enum { eSPHERICAL = 0, eREVOLUTE = 1, eFIXED = 2, eDISTANCE = 3, ePRISMATIC = 4, eD6 = 5 };
};

struct PxConstraintFlag {
  enum Enum { eBROKEN = 1 };
};

class PxJoint : public PxUserAllocated {
 public:
  // Takes the joint out of its scene and frees it.
  void release();
  PxJointType::Enum getType() const { return m_type; }
  void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const;
  // Non-negative; FLT_MAX (the default) never breaks. The joint breaks
  // after a step in which it carried more than the force, or more than the
  // torque about its frame (each as impulse over the step).
  void setBreakForce(PxReal force, PxReal torque);
  void getBreakForce(PxReal& force, PxReal& torque) const;
  PxU32 getConstraintFlags() const;
  bool isInScene() const { return m_world != nullptr; }

  // [Internal] the scene and the actors keep the joint in step.
  void enterWorld(btDiscreteDynamicsWorld* world);
  void leaveWorld();
  void actorGone(PxRigidActor* actor);
  // Puts the joint into the scene both actors are in, if there is one.
  void enterSceneOfActors();
  btTypedConstraint* constraint() const { return m_constraint; }
  // The Bullet body of one side (the joint's own for the world) and where
  // that side's frame lies now.
  btRigidBody& body(int side) const;
  btVector3 worldPivot(int side) const;

 // [Internal] through the creators below.
  PxJoint(PxJointType::Enum type, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
          const PxTransform& frame1);
  // Registers a new joint with its actors and builds its constraint; null
  // (the joint freed) when that fails.
  static PxJoint* finishCreate(PxJoint* joint);

 protected:
  virtual ~PxJoint();
  // Frame of one side in its Bullet body's frame (the body sits at the
  // actor's mass centre); in world space for the world side.
  btTransform bodyFrame(int side) const;
  // Kinds build their constraint once the joint is registered with its
  // actors; a null result fails the creation.
  virtual btTypedConstraint* buildConstraint() = 0;

  PxJointType::Enum m_type;
  PxRigidActor* m_actors[2];
  PxTransform m_frames[2];
  btTypedConstraint* m_constraint = nullptr;
  // The world side: a body of no mass of the joint's own, since Bullet's
  // shared fixed body would keep blocks of the foundation for good.
  btRigidBody* m_world_body = nullptr;
  btDiscreteDynamicsWorld* m_world = nullptr;
  PxReal m_break_force;
  PxReal m_break_torque;
  bool m_broken = false;
};

class PxSphericalJoint : public PxJoint {
 public:
  using PxJoint::PxJoint;
  struct Flag {
    enum Enum { eLIMIT_ENABLED = 2 };
  };
  void setSphericalJointFlag(Flag::Enum flag, bool value);
  PxU32 getSphericalJointFlags() const { return m_flags; }
  // Limits the swing of frame 1's x axis around frame 0's y and z axes.
  void setLimitCone(const struct PxJointLimitCone& limit);
  void getLimitCone(PxReal& yAngle, PxReal& zAngle, PxReal& contactDistance) const;

 private:
  btTypedConstraint* buildConstraint() override;
  void applyLimit();
  PxU32 m_flags = 0;
  PxReal m_y_angle = 1.5707964f, m_z_angle = 1.5707964f, m_contact_distance = 0;
};

// Frame 1 turns about frame 0's x axis.
class PxRevoluteJoint : public PxJoint {
 public:
  using PxJoint::PxJoint;
  struct Flag {
    enum Enum { eLIMIT_ENABLED = 1, eDRIVE_ENABLED = 2 };
  };
  void setRevoluteJointFlag(Flag::Enum flag, bool value);
  PxU32 getRevoluteJointFlags() const { return m_flags; }
  void setDriveVelocity(PxReal velocity);
  PxReal getDriveVelocity() const { return m_drive_velocity; }

 private:
  btTypedConstraint* buildConstraint() override;
  void applyDrive();
  PxU32 m_flags = 0;
  PxReal m_drive_velocity = 0;
};

class PxFixedJoint : public PxJoint {
 public:
  using PxJoint::PxJoint;

 private:
  btTypedConstraint* buildConstraint() override;
};

// Keeps the distance between the two frames' origins within its limits.
class PxDistanceJoint : public PxJoint {
 public:
  using PxJoint::PxJoint;
  struct Flag {
    enum Enum { eMAX_DISTANCE_ENABLED = 2, eMIN_DISTANCE_ENABLED = 4 };
  };
  void setDistanceJointFlag(Flag::Enum flag, bool value);
  PxU32 getDistanceJointFlags() const { return m_flags; }
  void setMinDistance(PxReal distance);
  PxReal getMinDistance() const { return m_min; }
  void setMaxDistance(PxReal distance);
  PxReal getMaxDistance() const { return m_max; }
  // Slack allowed past the limits before the joint acts.
  void setTolerance(PxReal tolerance);
  PxReal getTolerance() const { return m_tolerance; }

 private:
  btTypedConstraint* buildConstraint() override;
  // Sets a non-negative length (reported and kept otherwise).
  void setLength(PxReal value, PxReal& field, const char* what);
  void applyLimits();
  PxU32 m_flags = Flag::eMAX_DISTANCE_ENABLED;
  PxReal m_min = 0, m_max = 0, m_tolerance = 0.025f;
};

struct PxJointLinearLimitPair {
  PxReal restitution = 0, bounceThreshold = 0, stiffness = 0, damping = 0, contactDistance = 0;
  PxReal upper = 0, lower = 0;
};

struct PxJointLimitCone {
  PxReal restitution = 0, bounceThreshold = 0, stiffness = 0, damping = 0, contactDistance = 0;
  PxReal yAngle = 0, zAngle = 0;
};

// Frame 1 slides along frame 0's x axis without turning.
class PxPrismaticJoint : public PxJoint {
 public:
  using PxJoint::PxJoint;
  struct Flag {
    enum Enum { eLIMIT_ENABLED = 2 };
  };
  void setPrismaticJointFlag(Flag::Enum flag, bool value);
  PxU32 getPrismaticJointFlags() const { return m_flags; }
  // Refused (reported) unless lower <= upper.
  void setLimit(const PxJointLinearLimitPair& limit);
  PxJointLinearLimitPair getLimit() const { return m_limit; }

 private:
  btTypedConstraint* buildConstraint() override;
  void applyLimit();
  PxU32 m_flags = 0;
  PxJointLinearLimitPair m_limit;
};

// Six degrees of freedom, all locked until freed.
class PxD6Joint : public PxJoint {
 public:
  using PxJoint::PxJoint;
  struct Axis {
    enum Enum { eX = 0, eY = 1, eZ = 2, eTWIST = 3, eSWING1 = 4, eSWING2 = 5 };
  };
  struct Motion {
    enum Enum { eLOCKED = 0, eLIMITED = 1, eFREE = 2 };
  };
  // eLIMITED is taken as eLOCKED: this layer has no D6 limits.
  void setMotion(Axis::Enum axis, Motion::Enum motion);
  Motion::Enum getMotion(Axis::Enum axis) const { return m_motion[axis]; }

 private:
  btTypedConstraint* buildConstraint() override;
  Motion::Enum m_motion[6] = {};
};

// The creators: null (reported) when both actors are null or the same,
// an actor is not rigid, or a frame is not a valid pose.
PxSphericalJoint* PxSphericalJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                         PxRigidActor* actor1, const PxTransform& localFrame1);
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                 PxRigidActor* actor1, const PxTransform& localFrame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1);
PxPrismaticJoint* PxPrismaticJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                         PxRigidActor* actor1, const PxTransform& localFrame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1);

}  // namespace physx
