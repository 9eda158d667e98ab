/*
 * Creates the single physics object and serves as the factory for scenes, materials, rigid actors
 * and meshes. A file-scope pointer allows only one physics object at a time. Creating it swaps
 * Bullet's global friction and restitution combine callbacks for averages, and release puts
 * Bullet's own callbacks back and clears the pointer so another can be made.
 */
#include "px_physics.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

namespace physx {

namespace {

PxPhysics* g_physics = nullptr;

// The SDK's default combine mode for both coefficients is the average.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  // For example, friction 0.2 against 0.6 combines to 0.4.
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}

btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

}  // namespace

PxProfileZoneManager* PxProfileZoneManager::createProfileZoneManager(PxFoundation* foundation) {
  if (!foundation) return nullptr;
  return new PxProfileZoneManager();
}

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool,
                               PxProfileZoneManager*) {
  // The foundation must be the same object the layer made, not merely an equal one.
  if (version != PX_PHYSICS_VERSION || &foundation != layer::foundation() || !scale.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxCreateBasePhysics: wrong version, foundation or tolerance scale");
    return nullptr;
  }
  if (g_physics) {
    PX_REPORT(eINVALID_OPERATION, "PxCreateBasePhysics: a physics object already exists");
    return nullptr;
  }
  g_physics = new PxPhysics(scale);
  if (!g_physics) return nullptr;
  // These callbacks are Bullet globals, so they affect every Bullet world in the process while the
  // physics object lives.
  gCalculateCombinedFrictionCallback = averageFriction;
  gCalculateCombinedRestitutionCallback = averageRestitution;
  return g_physics;
}

void PxPhysics::release() {
  gCalculateCombinedFrictionCallback = btManifoldResult::calculateCombinedFriction;
  gCalculateCombinedRestitutionCallback = btManifoldResult::calculateCombinedRestitution;
  // The pointer is cleared before deleting, so a later PxCreateBasePhysics succeeds.
  g_physics = nullptr;
  delete this;
}

void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc) {
  if (!desc.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createScene: invalid scene description");
    return nullptr;
  }
  return PxScene::create(desc);
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) {
  if (!std::isfinite(staticFriction) || !std::isfinite(dynamicFriction) || !std::isfinite(restitution) ||
      staticFriction < 0 || dynamicFriction < 0 || restitution < 0 || restitution > 1) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createMaterial: friction must be >= 0, restitution in [0, 1]");
    return nullptr;
  }
  return new PxMaterial(staticFriction, dynamicFriction, restitution);
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose) {
  if (!pose.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createRigidStatic: invalid pose");
    return nullptr;
  }
  return new PxRigidStatic(pose);
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose) {
  if (!pose.isValid()) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createRigidDynamic: invalid pose");
    return nullptr;
  }
  PxRigidDynamic* body = new PxRigidDynamic(pose);
  // The threshold grows with the square of the speed scale: a speed scale of 10 gives 5e-5 * 100 =
  // 0.005.
  if (body) body->setSleepThreshold(5e-5f * m_scale.speed * m_scale.speed);
  return body;
}

// Parsing and any failure result are left to PxTriangleMesh::read.
PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputData& stream) { return PxTriangleMesh::read(stream); }

}  // namespace physx
