// Actors: rigid statics and rigid dynamics, each one Bullet rigid body.
#pragma once

#include "px_shape.h"

#include <LinearMath/btAlignedObjectArray.h>

class btRigidBody;
class btCompoundShape;
class btEmptyShape;

namespace physx {

class PxScene;
class PxJoint;

struct PxActorType {
  enum Enum { eRIGID_STATIC = 0, eRIGID_DYNAMIC = 1, ePARTICLE_SYSTEM = 2, ePARTICLE_FLUID = 3, eARTICULATION_LINK = 4, eCLOTH = 5 };
};

struct PxConcreteType {
  enum Enum { eUNDEFINED = 0, eTRIANGLE_MESH = 3, eRIGID_DYNAMIC = 5, eRIGID_STATIC = 6, eSHAPE = 7, eMATERIAL = 8, eCLOTH = 10, ePARTICLE_SYSTEM = 11 };
};

struct PxActorFlag {
  enum Enum { eVISUALIZATION = 1, eDISABLE_GRAVITY = 2, eSEND_SLEEP_NOTIFIES = 4, eDISABLE_SIMULATION = 8 };
};

struct PxRigidBodyFlag {
  enum Enum { eKINEMATIC = 1, eUSE_KINEMATIC_TARGET_FOR_SCENE_QUERIES = 2, eENABLE_CCD = 4 };
};

struct PxForceMode {
  enum Enum { eFORCE = 0, eIMPULSE = 1, eVELOCITY_CHANGE = 2, eACCELERATION = 3 };
};

class PxActor : public PxUserAllocated {
 public:
  virtual ~PxActor() {}
  // Removes the actor from its scene first (waking what touched it).
  virtual void release() = 0;
  virtual PxActorType::Enum getType() const = 0;
  virtual PxConcreteType::Enum getConcreteType() const = 0;
  virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
  virtual PxU32 getActorFlags() const = 0;
  PxScene* getScene() const { return m_scene; }

  template <class T>
  T* is() { return dynamic_cast<T*>(this); }

  // [Internal] set by the scene.
  void setScene(PxScene* scene) { m_scene = scene; }

 protected:
  PxScene* m_scene = nullptr;
};

class PxRigidActor : public PxActor {
 public:
  ~PxRigidActor() override;
  void release() override;
  void setActorFlag(PxActorFlag::Enum flag, bool value) override;
  PxU32 getActorFlags() const override { return m_actor_flags; }

  PxTransform getGlobalPose() const;
  // A dynamic body is woken when autowake is set.
  void setGlobalPose(const PxTransform& pose, bool autowake = true);
  // One shape per actor in this layer: a second is refused (null).
  PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags = PxShapeFlags_Default);
  PxU32 getNbShapes() const { return m_shape ? 1 : 0; }
  PxShape* getShape() const { return m_shape; }

  // [Internal]
  btRigidBody* body() const { return m_body; }
  // The mass centre in the actor's frame (the Bullet body's origin).
  const PxTransform& massFrame() const { return m_cmass; }
  // The joints attached to the actor, which break when it goes.
  void attachJoint(PxJoint* joint) { m_joints.push_back(joint); }
  void detachJoint(PxJoint* joint) { m_joints.remove(joint); }
  const btAlignedObjectArray<PxJoint*>& joints() const { return m_joints; }
  // The pose at the start of the scene's last step, kept for triangle
  // meshes: what particles judge their previous positions against.
  const PxTransform& stepStartPose() const { return m_step_start; }
  void markStepStart() { m_step_start = getGlobalPose(); }

 protected:
  PxRigidActor(const PxTransform& pose, bool dynamic);
  // Puts the body's collision shape together from the shape and the mass
  // centre: Bullet keeps a body's origin at its mass centre.
  void rebuildBulletShape();
  void applyMaterial();
  btRigidBody* m_body = nullptr;
  PxShape* m_shape = nullptr;
  btCompoundShape* m_compound = nullptr;
  btEmptyShape* m_empty = nullptr;
  PxTransform m_cmass;  // mass centre in the actor's frame
  PxU32 m_actor_flags = PxActorFlag::eVISUALIZATION;
  btAlignedObjectArray<PxJoint*> m_joints;
  PxTransform m_step_start;
};

class PxRigidStatic : public PxRigidActor {
 public:
  PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
  PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::eRIGID_STATIC; }

 private:
  friend class PxPhysics;
  explicit PxRigidStatic(const PxTransform& pose) : PxRigidActor(pose, false) {}
};

class PxRigidBody : public PxRigidActor {
 public:
  void setMass(PxReal mass);
  PxReal getMass() const { return m_mass; }
  PxReal getInvMass() const { return m_mass > 0 ? 1.0f / m_mass : 0.0f; }
  void setMassSpaceInertiaTensor(const PxVec3& inertia);
  PxVec3 getMassSpaceInertiaTensor() const { return m_inertia; }
  void setCMassLocalPose(const PxTransform& pose);
  PxTransform getCMassLocalPose() const { return m_cmass; }

  void setLinearVelocity(const PxVec3& v, bool autowake = true);
  PxVec3 getLinearVelocity() const;
  void setAngularVelocity(const PxVec3& w, bool autowake = true);
  PxVec3 getAngularVelocity() const;
  // Applied over the next step; modes other than eFORCE are refused.
  void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);
  void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true);

  void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
  PxU32 getRigidBodyFlags() const { return m_body_flags; }
  bool isKinematic() const { return m_body_flags & PxRigidBodyFlag::eKINEMATIC; }

  // [Internal] swept-sphere CCD when both the body and its scene ask for it.
  void updateCcd();

 protected:
  explicit PxRigidBody(const PxTransform& pose);
  void applyMassToBody();
  PxReal m_mass = 1;
  PxVec3 m_inertia{1, 1, 1};
  PxU32 m_body_flags = 0;
};

class PxRigidDynamic : public PxRigidBody {
 public:
  PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
  PxConcreteType::Enum getConcreteType() const override { return PxConcreteType::eRIGID_DYNAMIC; }

  // Mass-normalised kinetic energy below which the body may sleep.
  void setSleepThreshold(PxReal threshold);
  PxReal getSleepThreshold() const { return m_sleep_threshold; }
  bool isSleeping() const;
  void putToSleep();
  void wakeUp();
  void setLinearDamping(PxReal damping);
  PxReal getLinearDamping() const { return m_linear_damping; }
  void setAngularDamping(PxReal damping);
  PxReal getAngularDamping() const { return m_angular_damping; }
  // Kinematic bodies only: the pose the body reaches at the end of the
  // next step.
  void setKinematicTarget(const PxTransform& target);
  bool getKinematicTarget(PxTransform& target) const;

  // [Internal] run by the scene around each step of dt.
  void beginStep(PxReal dt);
  void endStep();
  // The scene lets go of the body without stepping it.
  void dropTarget();

 private:
  friend class PxPhysics;
  explicit PxRigidDynamic(const PxTransform& pose);
  void applyDamping();
  PxReal m_sleep_threshold;
  PxReal m_linear_damping = 0.0f;
  PxReal m_angular_damping = 0.05f;
  bool m_has_target = false;
  PxTransform m_target;
};

}  // namespace physx
