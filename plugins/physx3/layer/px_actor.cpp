#include "px_actor.h"

#include "px_joint.h"
#include "px_scene.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

namespace physx {

namespace {

bool isIdentity(const PxTransform& t) {
  return t.p.x == 0 && t.p.y == 0 && t.p.z == 0 && t.q.x == 0 && t.q.y == 0 && t.q.z == 0 && t.q.w == 1;
}

// The Bullet body's frame is the actor's frame moved to the mass centre.
btTransform bodyFrame(const PxTransform& pose, const PxTransform& cmass) { return toBt(pose) * toBt(cmass); }

// Damping as a rate per second (v' = -c v) against Bullet's fraction lost
// per second (v *= (1 - d)^dt): the two agree for d = 1 - e^-c.
btScalar bulletDamping(PxReal c) { return btScalar(1) - std::exp(-c); }

}  // namespace

// --- rigid actor --------------------------------------------------------------

PxRigidActor::PxRigidActor(const PxTransform& pose, bool dynamic) {
  m_empty = new btEmptyShape();
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_empty);
  m_body = new btRigidBody(info);
  m_body->setWorldTransform(toBt(pose));
  m_body->setInterpolationWorldTransform(toBt(pose));
  m_body->setUserPointer(this);
  m_step_start = pose;
  if (!dynamic) m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
}

PxRigidActor::~PxRigidActor() {
  while (m_joints.size()) m_joints[m_joints.size() - 1]->actorGone(this);
  delete m_body;
  delete m_compound;
  delete m_empty;
  delete m_shape;
}

void PxRigidActor::release() {
  if (m_scene) m_scene->removeActor(*this, true);
  delete this;
}

void PxRigidActor::setActorFlag(PxActorFlag::Enum flag, bool value) {
  m_actor_flags = value ? (m_actor_flags | flag) : (m_actor_flags & ~PxU32(flag));
  if (flag != PxActorFlag::eDISABLE_GRAVITY) return;
  int flags = m_body->getFlags();
  if (value) {
    m_body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    m_body->setGravity(btVector3(0, 0, 0));
  } else {
    m_body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
    m_body->setGravity(m_scene ? m_scene->world()->getGravity() : btVector3(0, 0, 0));
  }
}

PxTransform PxRigidActor::getGlobalPose() const {
  return toPx(m_body->getWorldTransform() * toBt(m_cmass).inverse());
}

void PxRigidActor::setGlobalPose(const PxTransform& pose, bool autowake) {
  if (!pose.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidActor::setGlobalPose: invalid pose");
    return;
  }
  btTransform frame = bodyFrame(pose, m_cmass);
  m_body->setWorldTransform(frame);
  m_body->setInterpolationWorldTransform(frame);
  if (m_scene && m_body->getBroadphaseHandle()) m_scene->world()->updateSingleAabb(m_body);
  if (autowake && getType() == PxActorType::eRIGID_DYNAMIC) m_body->activate(true);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, PxShapeFlags flags) {
  if (m_shape) {
    PX_REPORT(eINVALID_OPERATION, "PxRigidActor::createShape: this layer keeps one shape per actor");
    return nullptr;
  }
  if (geometry.getType() == PxGeometryType::ePLANE && getType() != PxActorType::eRIGID_STATIC) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidActor::createShape: planes belong to static actors");
    return nullptr;
  }
  m_shape = PxShape::create(geometry, const_cast<PxMaterial&>(material), flags);
  if (!m_shape) return nullptr;
  rebuildBulletShape();
  applyMaterial();
  if (auto* body = is<PxRigidBody>()) body->updateCcd();
  if (m_scene) m_scene->refreshBody(*this);
  return m_shape;
}

void PxRigidActor::rebuildBulletShape() {
  delete m_compound;
  m_compound = nullptr;
  if (!m_shape) {
    m_body->setCollisionShape(m_empty);
    return;
  }
  if (isIdentity(m_cmass)) {
    m_body->setCollisionShape(m_shape->bulletShape());
    return;
  }
  m_compound = new btCompoundShape(false, 1);
  m_compound->addChildShape(toBt(m_cmass).inverse(), m_shape->bulletShape());
  m_body->setCollisionShape(m_compound);
}

// NOTE: Bullet has one friction coefficient per body; the static one
// decides whether a contact sticks, so it is the one passed on.
void PxRigidActor::applyMaterial() {
  PxMaterial* material = m_shape ? m_shape->getMaterial() : nullptr;
  if (!material) return;
  m_body->setFriction(material->getStaticFriction());
  m_body->setRestitution(material->getRestitution());
}

// --- rigid body ---------------------------------------------------------------

PxRigidBody::PxRigidBody(const PxTransform& pose) : PxRigidActor(pose, true) { applyMassToBody(); }

void PxRigidBody::applyMassToBody() {
  int flags = m_body->getCollisionFlags();
  if (isKinematic()) {
    m_body->setMassProps(0, btVector3(0, 0, 0));
    // Zero mass files a body as static; a kinematic one must stay among
    // the moving bodies so that it wakes what it touches and may sleep.
    m_body->setCollisionFlags((flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT);
  } else {
    m_body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    m_body->setMassProps(m_mass, toBt(m_inertia));
  }
  m_body->updateInertiaTensor();
}

void PxRigidBody::setMass(PxReal mass) {
  if (!std::isfinite(mass) || mass <= 0) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMass: the mass must be positive");
    return;
  }
  m_mass = mass;
  applyMassToBody();
}

void PxRigidBody::setMassSpaceInertiaTensor(const PxVec3& inertia) {
  if (!inertia.isFinite() || inertia.x < 0 || inertia.y < 0 || inertia.z < 0) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBody::setMassSpaceInertiaTensor: invalid inertia");
    return;
  }
  m_inertia = inertia;
  applyMassToBody();
}

void PxRigidBody::setCMassLocalPose(const PxTransform& pose) {
  if (!pose.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBody::setCMassLocalPose: invalid pose");
    return;
  }
  PxTransform actor_pose = getGlobalPose();
  m_cmass = pose;
  rebuildBulletShape();
  btTransform frame = bodyFrame(actor_pose, m_cmass);
  m_body->setWorldTransform(frame);
  m_body->setInterpolationWorldTransform(frame);
  if (m_scene) m_scene->refreshBody(*this);
}

void PxRigidBody::setLinearVelocity(const PxVec3& v, bool autowake) {
  m_body->setLinearVelocity(toBt(v));
  if (autowake) m_body->activate(true);
}

PxVec3 PxRigidBody::getLinearVelocity() const { return toPx(m_body->getLinearVelocity()); }

void PxRigidBody::setAngularVelocity(const PxVec3& w, bool autowake) {
  m_body->setAngularVelocity(toBt(w));
  if (autowake) m_body->activate(true);
}

PxVec3 PxRigidBody::getAngularVelocity() const { return toPx(m_body->getAngularVelocity()); }

void PxRigidBody::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) {
  if (!force.isFinite() || isKinematic()) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBody::addForce: invalid force or kinematic body");
    return;
  }
  btVector3 f = toBt(force);
  switch (mode) {
    case PxForceMode::eFORCE: m_body->applyCentralForce(f); break;
    case PxForceMode::eIMPULSE: m_body->applyCentralImpulse(f); break;
    case PxForceMode::eACCELERATION: m_body->applyCentralForce(f * m_mass); break;
    case PxForceMode::eVELOCITY_CHANGE: m_body->applyCentralImpulse(f * m_mass); break;
  }
  if (autowake) m_body->activate(true);
}

void PxRigidBody::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake) {
  if (!torque.isFinite() || isKinematic() ||
      (mode != PxForceMode::eFORCE && mode != PxForceMode::eIMPULSE)) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidBody::addTorque: invalid torque, mode or kinematic body");
    return;
  }
  if (mode == PxForceMode::eFORCE)
    m_body->applyTorque(toBt(torque));
  else
    m_body->applyTorqueImpulse(toBt(torque));
  if (autowake) m_body->activate(true);
}

void PxRigidBody::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) {
  m_body_flags = value ? (m_body_flags | flag) : (m_body_flags & ~PxU32(flag));
  if (flag == PxRigidBodyFlag::eKINEMATIC) {
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
    applyMassToBody();
    // Bullet files kinematic and dynamic bodies under different
    // broadphase groups: the body is filed again.
    if (m_scene) m_scene->refreshBody(*this);
    m_body->activate(true);
  }
  if (flag == PxRigidBodyFlag::eENABLE_CCD) updateCcd();
}

void PxRigidBody::updateCcd() {
  bool on = (m_body_flags & PxRigidBodyFlag::eENABLE_CCD) && m_shape &&
            (!m_scene || (m_scene->getFlags() & PxSceneFlag::eENABLE_CCD));
  if (!on) {
    m_body->setCcdMotionThreshold(0);
    m_body->setCcdSweptSphereRadius(0);
    return;
  }
  PxVec3 centre, half;
  m_shape->localBounds(centre, half);
  float smallest = std::min(half.x, std::min(half.y, half.z));
  // Sweep only when a step moves the body by more than half its thickness.
  m_body->setCcdMotionThreshold(smallest);
  m_body->setCcdSweptSphereRadius(0.8f * smallest);
}

// --- rigid dynamic ------------------------------------------------------------

PxRigidDynamic::PxRigidDynamic(const PxTransform& pose) : PxRigidBody(pose), m_sleep_threshold(0) {
  applyDamping();
}

void PxRigidDynamic::setSleepThreshold(PxReal threshold) {
  if (!std::isfinite(threshold) || threshold < 0) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setSleepThreshold: invalid threshold");
    return;
  }
  m_sleep_threshold = threshold;
  // Kinetic energy per mass e = v^2 / 2 gives Bullet's speed thresholds.
  btScalar speed = std::sqrt(2.0f * threshold);
  m_body->setSleepingThresholds(speed, speed);
}

bool PxRigidDynamic::isSleeping() const { return m_body->getActivationState() == ISLAND_SLEEPING; }

void PxRigidDynamic::putToSleep() {
  m_body->setLinearVelocity(btVector3(0, 0, 0));
  m_body->setAngularVelocity(btVector3(0, 0, 0));
  m_body->clearForces();
  m_body->setActivationState(ISLAND_SLEEPING);
}

void PxRigidDynamic::wakeUp() { m_body->activate(true); }

void PxRigidDynamic::setLinearDamping(PxReal damping) {
  if (!std::isfinite(damping) || damping < 0) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setLinearDamping: invalid damping");
    return;
  }
  m_linear_damping = damping;
  applyDamping();
}

void PxRigidDynamic::setAngularDamping(PxReal damping) {
  if (!std::isfinite(damping) || damping < 0) {
    PX_REPORT(eINVALID_PARAMETER, "PxRigidDynamic::setAngularDamping: invalid damping");
    return;
  }
  m_angular_damping = damping;
  applyDamping();
}

void PxRigidDynamic::applyDamping() {
  m_body->setDamping(bulletDamping(m_linear_damping), bulletDamping(m_angular_damping));
}

void PxRigidDynamic::setKinematicTarget(const PxTransform& target) {
  if (!isKinematic() || !m_scene || !target.isValid()) {
    PX_REPORT(eINVALID_OPERATION,
              "PxRigidDynamic::setKinematicTarget: the body must be kinematic, in a scene, and the target valid");
    return;
  }
  if (!m_has_target) m_scene->addPendingTarget(*this);
  m_target = target;
  m_has_target = true;
  m_body->activate(true);
}

bool PxRigidDynamic::getKinematicTarget(PxTransform& target) const {
  if (!m_has_target) return false;
  target = m_target;
  return true;
}

// The body is at its target for the step's collisions, and the solver sees
// the velocity that takes it there, so what it hits takes up its motion.
// NOTE: Bullet derives a kinematic body's velocity at the start of the step
// from the interpolation transform to the world transform, and overwrites
// any velocity set here: the interpolation transform keeps where the body
// was.
void PxRigidDynamic::beginStep(PxReal dt) {
  // A body made dynamic again since its target was set lets the target go.
  if (!m_has_target || !isKinematic()) return;
  m_body->setInterpolationWorldTransform(m_body->getWorldTransform());
  m_body->setWorldTransform(bodyFrame(m_target, m_cmass));
  if (m_body->isActive()) return;
  // NOTE: Bullet takes up a kinematic body's motion, and moves its bounds,
  // only while it is awake: a sleeping one would keep its old bounds and
  // pass this step's motion on at its next waking, a step late.
  m_body->saveKinematicState(dt);
  if (m_scene && m_body->getBroadphaseHandle()) m_scene->world()->updateSingleAabb(m_body);
}

void PxRigidDynamic::endStep() {
  if (!m_has_target) return;
  m_has_target = false;
  if (!isKinematic()) return;
  m_body->setLinearVelocity(btVector3(0, 0, 0));
  m_body->setAngularVelocity(btVector3(0, 0, 0));
}

void PxRigidDynamic::dropTarget() { m_has_target = false; }

}  // namespace physx
