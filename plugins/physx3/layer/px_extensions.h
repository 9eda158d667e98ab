// The extensions: plane creation, mass computation, forces at a point, the
// default CPU dispatcher and the visual-debugger connection.
#pragma once

#include "px_physics.h"
#include "px_worker_pool.h"

namespace physx {

bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

// A rigid static whose one plane shape is the plane.
PxRigidStatic* PxCreatePlane(PxPhysics& physics, const PxPlane& plane, PxMaterial& material);

class PxRigidBodyExt {
 public:
  // Mass, mass centre and inertia from the shapes at a density; with
  // massLocalPose the mass centre is put there. False for a density that
  // is not positive or a shape without volume (plane).
  static bool updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose = nullptr,
                                   bool includeNonSimShapes = false);
  // A force at a world position: the force plus its torque about the mass
  // centre.
  static void addForceAtPos(PxRigidBody& body, const PxVec3& force, const PxVec3& pos,
                            PxForceMode::Enum mode = PxForceMode::eFORCE, bool wakeup = true);
};

class PxDefaultCpuDispatcher : public PxCpuDispatcher, public PxUserAllocated {
 public:
  PxU32 getWorkerCount() const override { return m_workers; }
  void release() { delete this; }
  // [Internal] the threads the layer's particle systems share out their
  // work on; null with fewer than two workers.
  layer::WorkerPool* workers() const { return m_pool; }

 private:
  friend PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32, PxU32*);
  explicit PxDefaultCpuDispatcher(PxU32 workers);
  ~PxDefaultCpuDispatcher();
  PxU32 m_workers;
  layer::WorkerPool* m_pool = nullptr;
};

// NOTE: Bullet is built single-threaded, so its rigid-body step runs on the
// caller's thread; the layer's particle systems spread over the workers.
PxDefaultCpuDispatcher* PxDefaultCpuDispatcherCreate(PxU32 numThreads, PxU32* affinityMasks = nullptr);

struct PxVisualDebuggerConnectionFlag {
  enum Enum { eDEBUG = 1, ePROFILE = 2, eMEMORY = 4 };
};

class PxVisualDebuggerConnection {
 public:
  virtual ~PxVisualDebuggerConnection() {}
  virtual void release() = 0;
};

class PxVisualDebuggerExt {
 public:
  // Null: this layer has no visual debugger to connect to.
  static PxVisualDebuggerConnection* createConnection(PxVisualDebuggerConnectionManager* manager, const char* host,
                                                      int port, unsigned int timeoutMs, PxU32 flags);
};

}  // namespace physx
