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
