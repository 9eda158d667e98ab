/*
 * Runs the life cycle shared by every joint kind and the six creators. A creator checks its
 * arguments and builds the kind. finishCreate then registers the joint with each actor, gives a
 * world side its own body of no mass, has the kind build its Bullet constraint, tags that
 * constraint with the joint and puts it into the scene the actors share. The destructor undoes
 * these steps. actorGone breaks a joint for good: it frees the constraint and sets m_broken, so
 * the joint is never added to a world again.
 */
#include "px_joint.h"

#include "px_scene.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cfloat>

namespace physx {

namespace {

// Accepts +infinity as well as FLT_MAX; NaN is refused.
bool nonNegative(PxReal value) { return !std::isnan(value) && value >= 0; }

}  // namespace

// --- every joint --------------------------------------------------------------

PxJoint::PxJoint(PxJointType::Enum type, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                 const PxTransform& frame1)
    : m_type(type), m_actors{actor0, actor1}, m_frames{frame0, frame1}, m_break_force(FLT_MAX),
      m_break_torque(FLT_MAX) {}

// Order matters: the world must drop the constraint before it is freed, and the constraint refers
// to m_world_body, so it goes first. Deleting a null pointer does nothing here.
PxJoint::~PxJoint() {
  leaveWorld();
  for (PxRigidActor* actor : m_actors)
    if (actor) actor->detachJoint(this);
  delete m_constraint;
  delete m_world_body;
}

void PxJoint::release() { delete this; }

void PxJoint::getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const {
  actor0 = m_actors[0];
  actor1 = m_actors[1];
}

// side is 0 or 1. A null actor is the world side, and finishCreate made m_world_body whenever
// either actor is null.
btRigidBody& PxJoint::body(int side) const {
  return m_actors[side] ? *m_actors[side]->body() : *m_world_body;
}

// The body sits at the actor's mass frame, so the frame is carried from the actor's frame into the
// body's. For example, with the mass centre at (0,1,0), no mass rotation and the frame at (0,2,0),
// the result's origin is (0,1,0).
btTransform PxJoint::bodyFrame(int side) const {
  if (!m_actors[side]) return toBt(m_frames[side]);
  return toBt(m_actors[side]->massFrame()).inverse() * toBt(m_frames[side]);
}

// For the world side the body is built without a motion state, so it stays at the identity and
// this gives the frame's world origin.
btVector3 PxJoint::worldPivot(int side) const {
  return body(side).getCenterOfMassTransform() * bodyFrame(side).getOrigin();
}

// Actors are attached before the constraint is built, as the kinds expect. The world body must
// exist before buildConstraint, because body() dereferences it.
PxJoint* PxJoint::finishCreate(PxJoint* joint) {
  if (!joint) return nullptr;
  for (PxRigidActor* actor : joint->m_actors)
    if (actor) actor->attachJoint(joint);
  if (!joint->m_actors[0] || !joint->m_actors[1]) joint->m_world_body = new btRigidBody(0, nullptr, nullptr);
  joint->m_constraint = joint->buildConstraint();
  if (!joint->m_constraint) {
    // release runs the destructor, which detaches the actors attached above and frees the world
    // body; m_world is still null, so leaveWorld does nothing.
    joint->release();
    return nullptr;
  }
  // JointBreakingSolver finds the joint from the solver rows through this pointer.
  joint->m_constraint->setUserConstraintPtr(joint);
  joint->enterSceneOfActors();
  return joint;
}

void PxJoint::enterSceneOfActors() {
  // A broken joint has no constraint once actorGone has run, so it never returns to a world.
  if (m_world || m_broken || !m_constraint) return;
  PxScene* scenes[2] = {m_actors[0] ? m_actors[0]->getScene() : nullptr,
                        m_actors[1] ? m_actors[1]->getScene() : nullptr};
  // An actor that is not yet in a scene keeps the joint out; it is tried again later.
  for (int side = 0; side < 2; ++side)
    if (m_actors[side] && !scenes[side]) return;
  PxScene* scene = scenes[0] ? scenes[0] : scenes[1];
  // If actor 0 is in scene A and the other side is the world, the joint goes into A. Actors in A
  // and B keep it out.
  if (!scene || (scenes[0] && scenes[1] && scenes[0] != scenes[1])) return;
  enterWorld(scene->world());
}

void PxJoint::enterWorld(btDiscreteDynamicsWorld* world) {
  if (m_world) return;
  m_world = world;
  // Jointed actors do not collide with each other.
  world->addConstraint(m_constraint, true);
  // Wakes both bodies so that sleeping actors respond to the new constraint.
  for (PxRigidActor* actor : m_actors)
    if (actor) actor->body()->activate(true);
}

void PxJoint::leaveWorld() {
  if (!m_world) return;
  m_world->removeConstraint(m_constraint);
  m_world = nullptr;
}

void PxJoint::actorGone(PxRigidActor* actor) {
  leaveWorld();
  for (PxRigidActor*& side : m_actors)
    if (side == actor) side = nullptr;
  actor->detachJoint(this);
  // The constraint holds a reference to the actor's body.
  delete m_constraint;
  m_constraint = nullptr;
  // Makes getConstraintFlags report eBROKEN even though no constraint is left.
  m_broken = true;
}

void PxJoint::setBreakForce(PxReal force, PxReal torque) {
  // Only stored: the solver reads them back with getBreakForce at each step.
  if (!nonNegative(force) || !nonNegative(torque)) {
    PX_REPORT(eINVALID_PARAMETER, "PxJoint::setBreakForce: force and torque must be >= 0");
    return;
  }
  m_break_force = force;
  m_break_torque = torque;
}

void PxJoint::getBreakForce(PxReal& force, PxReal& torque) const {
  force = m_break_force;
  torque = m_break_torque;
}

PxU32 PxJoint::getConstraintFlags() const {
  // The solver breaks a joint by disabling its constraint, not by setting m_broken, so both cases
  // count as broken.
  bool broken = m_broken || (m_constraint && !m_constraint->isEnabled());
  return broken ? PxConstraintFlag::eBROKEN : 0;
}

namespace {

bool validJointArguments(PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                         const PxTransform& frame1, const char* creator) {
  // actor0 == actor1 also catches two null actors. So at least one side is an actor, and the two
  // sides differ.
  if ((!actor0 && !actor1) || actor0 == actor1 || !frame0.isValid() || !frame1.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "%s: two different actors (one may be the world) and valid frames", creator);
    return false;
  }
  return true;
}

}  // namespace

namespace {

template <class J>
J* createJoint(PxJointType::Enum type, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
               const PxTransform& frame1, const char* creator) {
  if (!validJointArguments(actor0, frame0, actor1, frame1, creator)) return nullptr;
  // PxUserAllocated's operator new is noexcept, so a failed allocation yields null without
  // construction. finishCreate returns null for that.
  J* joint = new J(type, actor0, frame0, actor1, frame1);
  return static_cast<J*>(PxJoint::finishCreate(joint));
}

}  // namespace

// The PxPhysics argument goes unused; the creators differ only in the kind and in the name used in
// reports.
PxSphericalJoint* PxSphericalJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0,
                                         PxRigidActor* actor1, const PxTransform& frame1) {
  return createJoint<PxSphericalJoint>(PxJointType::eSPHERICAL, actor0, frame0, actor1, frame1,
                                       "PxSphericalJointCreate");
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0,
                                       PxRigidActor* actor1, const PxTransform& frame1) {
  return createJoint<PxRevoluteJoint>(PxJointType::eREVOLUTE, actor0, frame0, actor1, frame1,
                                      "PxRevoluteJointCreate");
}

PxFixedJoint* PxFixedJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                 const PxTransform& frame1) {
  return createJoint<PxFixedJoint>(PxJointType::eFIXED, actor0, frame0, actor1, frame1, "PxFixedJointCreate");
}

PxDistanceJoint* PxDistanceJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0,
                                       PxRigidActor* actor1, const PxTransform& frame1) {
  return createJoint<PxDistanceJoint>(PxJointType::eDISTANCE, actor0, frame0, actor1, frame1,
                                      "PxDistanceJointCreate");
}

PxPrismaticJoint* PxPrismaticJointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0,
                                         PxRigidActor* actor1, const PxTransform& frame1) {
  return createJoint<PxPrismaticJoint>(PxJointType::ePRISMATIC, actor0, frame0, actor1, frame1,
                                       "PxPrismaticJointCreate");
}

PxD6Joint* PxD6JointCreate(PxPhysics&, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                           const PxTransform& frame1) {
  return createJoint<PxD6Joint>(PxJointType::eD6, actor0, frame0, actor1, frame1, "PxD6JointCreate");
}

}  // namespace physx
