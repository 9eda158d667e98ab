// The physics object: factory of scenes, materials, actors and meshes, and
// the SDK-wide start-up calls around it.
#pragma once

#include "px_cooking.h"

namespace physx {

class PxProfileZoneManager : public PxUserAllocated {
 public:
  static PxProfileZoneManager* createProfileZoneManager(PxFoundation* foundation);
  void release() { delete this; }

 private:
  PxProfileZoneManager() = default;
};

class PxVisualDebuggerConnectionManager;
class PxCloth;
class PxClothFabric;
struct PxClothParticle;
class PxParticleSystem;
class PxParticleFluid;

class PxPhysics : public PxUserAllocated {
 public:
  void release();
  const PxTolerancesScale& getTolerancesScale() const { return m_scale; }
  PxScene* createScene(const PxSceneDesc& desc);
  // Null for negative or non-finite coefficients.
  PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
  PxRigidStatic* createRigidStatic(const PxTransform& pose);
  PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
  PxTriangleMesh* createTriangleMesh(PxInputData& stream);
  // One particle per fabric particle, in the cloth's frame (px_cloth.h).
  PxCloth* createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles,
                       PxU32 flags);
  // Room for maxParticles (1 to 2^24), none made yet (px_particles.h).
  // Per-particle rest offsets are not kept: asking for them gives null.
  PxParticleSystem* createParticleSystem(PxU32 maxParticles, bool perParticleRestOffset = false);
  PxParticleFluid* createParticleFluid(PxU32 maxParticles, bool perParticleRestOffset = false);
  // No visual debugger behind this layer.
  PxVisualDebuggerConnectionManager* getPvdConnectionManager() { return nullptr; }

 private:
  friend PxPhysics* PxCreateBasePhysics(PxU32, PxFoundation&, const PxTolerancesScale&, bool, PxProfileZoneManager*);
  explicit PxPhysics(const PxTolerancesScale& scale) : m_scale(scale) {}
  PxTolerancesScale m_scale;
};

// One physics object per foundation.
PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                               bool trackOutstandingAllocations = false,
                               PxProfileZoneManager* profileZoneManager = nullptr);

// Feature modules: everything is built in here, so registering is a no-op.
void PxRegisterArticulations(PxPhysics& physics);
void PxRegisterHeightFields(PxPhysics& physics);
void PxRegisterCloth(PxPhysics& physics);
void PxRegisterParticles(PxPhysics& physics);

}  // namespace physx
