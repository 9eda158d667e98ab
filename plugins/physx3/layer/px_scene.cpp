/*
 * Wraps a Bullet discrete dynamics world as a scene. create builds the collision configuration,
 * dispatcher, broadphase, joint-breaking solver and world, and the destructor frees them. Rigid
 * actors put their Bullet bodies and joints into the world; simulated actors such as particles are
 * only listed and step afterwards against the updated world. simulate does all the work
 * synchronously and sets m_stepping, which fetchResults clears; another simulate is refused until
 * then. Dynamic bodies with pending targets are kept in a list for one step only.
 */
#include "px_scene.h"

#include "px_extensions.h"
#include "px_joint.h"
#include "px_joint_breaking_solver.h"
#include "px_simulated_actor.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cstdint>

namespace physx {

PxFilterFlags PxDefaultSimulationFilterShader(PxU32, PxFilterData, PxU32, PxFilterData, PxU32& pairFlags, const void*,
                                             PxU32) {
  // Every pair gets the same result, whatever its filter data.
  pairFlags = 1;
  return 0;
}

// Defaults follow the tolerance scale: a speed scale of 10 gives a bounce threshold of 2, and a
// length scale of 1 gives a friction offset of 0.04.
PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : gravity(0, 0, 0),
      bounceThresholdVelocity(0.2f * scale.speed),
      frictionOffsetThreshold(0.04f * scale.length),
      contactCorrelationDistance(0.025f * scale.length),
      lengthScale(scale.length) {}

bool PxSceneDesc::isValid() const {
  // A null filter shader, non-finite gravity, a bounce threshold that is not positive, negative
  // distances or a wake counter that is not positive all make the descriptor invalid.
  return filterShader && gravity.isFinite() && std::isfinite(bounceThresholdVelocity) && bounceThresholdVelocity > 0 &&
         frictionOffsetThreshold >= 0 && contactCorrelationDistance >= 0 && wakeCounterResetValue > 0;
}

PxScene* PxScene::create(const PxSceneDesc& desc) {
  PxScene* scene = new PxScene();
  if (!scene) return nullptr;
  scene->m_configuration = new btDefaultCollisionConfiguration();
  // A box landing flat on a mesh or plane gets all its corner contacts in
  // the first step instead of one a step, so it does not tip on landing.
  scene->m_configuration->setConvexConvexMultipointIterations();
  scene->m_configuration->setPlaneConvexMultipointIterations();
  scene->m_dispatcher = new btCollisionDispatcher(scene->m_configuration);
  scene->m_broadphase = new btDbvtBroadphase();
  scene->m_solver = new layer::JointBreakingSolver();
  // The world receives pointers to the other four objects, and the destructor deletes it before
  // them.
  scene->m_world =
      new btDiscreteDynamicsWorld(scene->m_dispatcher, scene->m_broadphase, scene->m_solver, scene->m_configuration);
  btDiscreteDynamicsWorld* world = scene->m_world;
  world->setGravity(toBt(desc.gravity));
  // Contacts slower than the descriptor's bounce threshold do not bounce.
  world->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
  world->getDispatchInfo().m_useContinuous = (desc.flags & PxSceneFlag::eENABLE_CCD) != 0;
  // Moved statics update their own bounds (setGlobalPose): only moving
  // bodies are refreshed each step.
  world->setForceUpdateAllAabbs(false);
  // NOTE: Bullet's sleep delay is one global; the descriptor's wake
  // counter is the same for every scene in practice.
  gDeactivationTime = desc.wakeCounterResetValue;
  scene->m_flags = desc.flags;
  scene->m_cpu_dispatcher = desc.cpuDispatcher;
  scene->m_gpu_dispatcher = desc.gpuDispatcher;
  scene->m_friction_offset_threshold = desc.frictionOffsetThreshold;
  scene->m_contact_correlation_distance = desc.contactCorrelationDistance;
  return scene;
}

PxScene::~PxScene() {
  delete m_world;
  delete m_solver;
  delete m_broadphase;
  delete m_dispatcher;
  delete m_configuration;
}

void PxScene::release() {
  for (int i = 0; i < m_actors.size(); ++i) {
    // Bodies and their joints leave the Bullet world, and each actor is detached; the actors
    // themselves are not deleted.
    if (auto* rigid = m_actors[i]->is<PxRigidActor>()) leaveWorld(*rigid);
    m_actors[i]->setScene(nullptr);
  }
  // Pending targets are dropped so no body keeps a target that belongs to a scene that is gone.
  for (int i = 0; i < m_pending_targets.size(); ++i) m_pending_targets[i]->dropTarget();
  delete this;
}

void PxScene::setGravity(const PxVec3& gravity) {
  if (!gravity.isFinite()) {
    PX_REPORT(eINVALID_PARAMETER, "PxScene::setGravity: invalid gravity");
    return;
  }
  m_world->setGravity(toBt(gravity));
}

PxVec3 PxScene::getGravity() const { return toPx(m_world->getGravity()); }

bool PxScene::addActor(PxActor& actor) {
  auto* rigid = actor.is<PxRigidActor>();
  // Only rigid and simulated actors are accepted, and an actor already in any scene is refused.
  if ((!rigid && !actor.is<PxSimulatedActor>()) || actor.getScene()) {
    PX_REPORT(eINVALID_OPERATION, "PxScene::addActor: an unknown actor, or one already in a scene");
    return false;
  }
  m_actors.push_back(&actor);
  actor.setScene(this);
  // Simulated actors only join the list; simulate steps them itself.
  if (!rigid) return true;
  m_world->addRigidBody(rigid->body());
  // CCD is updated once the body is in the world, and joints enter last, after their body.
  if (auto* body = actor.is<PxRigidBody>()) body->updateCcd();
  for (int i = 0; i < rigid->joints().size(); ++i) rigid->joints()[i]->enterSceneOfActors();
  return true;
}

void PxScene::leaveWorld(PxRigidActor& actor) {
  // Joints leave before the body is removed, so none of them still refers to a body the world no
  // longer holds.
  for (int i = 0; i < actor.joints().size(); ++i) actor.joints()[i]->leaveWorld();
  m_world->removeRigidBody(actor.body());
}

void PxScene::removeActor(PxActor& actor, bool wakeOnLostTouch) {
  if (actor.getScene() != this) {
    PX_REPORT(eINVALID_OPERATION, "PxScene::removeActor: the actor is not in this scene");
    return;
  }
  m_actors.remove(&actor);
  auto* rigid = actor.is<PxRigidActor>();
  if (!rigid) {
    actor.setScene(nullptr);
    return;
  }
  // Waking runs before leaveWorld, because the broadphase query needs the body's handle and
  // wakeTouching returns early without one.
  if (wakeOnLostTouch) wakeTouching(rigid->body());
  leaveWorld(*rigid);
  if (auto* dynamic = actor.is<PxRigidDynamic>()) {
    m_pending_targets.remove(dynamic);
    // A removed dynamic body loses any pending target, so it is not stepped toward a target by a
    // scene it left.
    dynamic->dropTarget();
  }
  actor.setScene(nullptr);
}

PxU32 PxScene::getNbActors() const { return PxU32(m_actors.size()); }

namespace {

// Wakes every body whose bounds meet the query box.
struct WakeCallback : btBroadphaseAabbCallback {
  explicit WakeCallback(const btCollisionObject* self) : m_self(self) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // The queried body itself is skipped; returning true continues the query over every overlap.
    if (other && other != m_self) other->activate();
    return true;
  }
  const btCollisionObject* m_self;
};

}  // namespace

// NOTE: a broadphase query instead of a walk over every contact manifold,
// so that releasing all of a large scene's actors stays linear.
void PxScene::wakeTouching(btRigidBody* body) {
  if (!body->getBroadphaseHandle()) return;
  btVector3 lo, hi;
  body->getAabb(lo, hi);
  // The box is widened by Bullet's contact breaking distance on every axis, so bodies that still
  // have contacts just outside the bounds wake as well.
  btVector3 skin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  WakeCallback wake(body);
  m_broadphase->aabbTest(lo - skin, hi + skin, wake);
}

void PxScene::refreshBody(PxRigidActor& actor) {
  // Removing and re-adding gives the body a fresh registration in the world, including its
  // broadphase entry.
  m_world->removeRigidBody(actor.body());
  m_world->addRigidBody(actor.body());
}

void PxScene::markMeshStarts() {
  const btCollisionObjectArray& objects = m_world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    // A null user pointer is skipped; only actors with a triangle-mesh shape get markStepStart
    // before the step.
    auto* actor = static_cast<PxRigidActor*>(objects[i]->getUserPointer());
    const PxShape* shape = actor ? actor->getShape() : nullptr;
    if (shape && shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH) actor->markStepStart();
  }
}

void PxScene::addPendingTarget(PxRigidDynamic& body) { m_pending_targets.push_back(&body); }

bool PxScene::setVisualizationParameter(PxVisualizationParameter::Enum param, PxReal value) {
  // Out-of-range parameters and non-finite values are refused and leave the table unchanged.
  if (param < 0 || param >= PxVisualizationParameter::eNUM_VALUES || !std::isfinite(value)) return false;
  m_visualization[param] = value;
  return true;
}

PxReal PxScene::getVisualizationParameter(PxVisualizationParameter::Enum param) const {
  // Out-of-range parameters read as 0.
  if (param < 0 || param >= PxVisualizationParameter::eNUM_VALUES) return 0;
  return m_visualization[param];
}

bool PxScene::simulate(PxReal dt, void* completionTask, void* scratchBlock, PxU32 scratchBlockSize, bool) {
  if (m_stepping) {
    PX_REPORT(eINVALID_OPERATION, "PxScene::simulate: fetch the results of the last step first");
    return false;
  }
  if (!std::isfinite(dt) || dt <= 0) {
    PX_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the step must be positive");
    return false;
  }
  // The scratch block must be 16-byte aligned and its size a multiple of 16384: 32768 passes,
  // 20000 does not.
  if (scratchBlock && ((reinterpret_cast<uintptr_t>(scratchBlock) & 15) || (scratchBlockSize & 0x3FFF))) {
    PX_REPORT(eINVALID_PARAMETER, "PxScene::simulate: the scratch block must be 16-byte aligned, a multiple of 16K");
    return false;
  }
  if (completionTask) {
    PX_REPORT(eINVALID_PARAMETER, "PxScene::simulate: completion tasks are not supported");
    return false;
  }
  // Mesh actors and pending targets are prepared before the rigid step, and the targets are closed
  // after every actor has moved.
  markMeshStarts();
  for (int i = 0; i < m_pending_targets.size(); ++i) m_pending_targets[i]->beginStep(dt);
  // With zero substeps, Bullet advances by exactly dt once and does not split or interpolate the
  // step.
  m_world->stepSimulation(dt, 0, dt);
  auto* dispatcher = dynamic_cast<PxDefaultCpuDispatcher*>(m_cpu_dispatcher);
  // Only the default CPU dispatcher supplies workers; with any other dispatcher, the simulated
  // actors run on this thread.
  layer::WorkerPool* workers = dispatcher ? dispatcher->workers() : nullptr;
  PxVec3 gravity = getGravity();
  for (int i = 0; i < m_actors.size(); ++i)
    if (auto* simulated = m_actors[i]->is<PxSimulatedActor>()) simulated->simulateStep(dt, gravity, *m_world, workers);
  for (int i = 0; i < m_pending_targets.size(); ++i) m_pending_targets[i]->endStep();
  // Targets last for a single step and must be set again for the next one.
  m_pending_targets.clear();
  m_stepping = true;
  return true;
}

bool PxScene::fetchResults(bool) {
  // Returns false when no step is pending; the results are already in place because simulate ran
  // to the end.
  if (!m_stepping) return false;
  m_stepping = false;
  return true;
}

}  // namespace physx
