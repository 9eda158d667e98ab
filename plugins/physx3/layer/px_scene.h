// Scenes: one Bullet dynamics world each, stepped one fixed step per
// simulate/fetchResults pair.
#pragma once

#include "px_actor.h"
#include "px_cuda.h"

#include <LinearMath/btAlignedObjectArray.h>

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btDiscreteDynamicsWorld;

namespace physx {

namespace layer {
class JointBreakingSolver;
}  // namespace layer

struct PxTolerancesScale {
  PxReal length = 1.0f;
  PxReal mass = 1000.0f;
  PxReal speed = 10.0f;
  bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};

class PxCpuDispatcher {
 public:
  virtual ~PxCpuDispatcher() {}
  virtual PxU32 getWorkerCount() const = 0;
};

struct PxSceneFlag {
  enum Enum { eENABLE_ACTIVETRANSFORMS = 2, eENABLE_CCD = 4 };
};

struct PxPruningStructure {
  enum Enum { eNONE = 0, eDYNAMIC_AABB_TREE = 1, eSTATIC_AABB_TREE = 2 };
};

struct PxVisualizationParameter {
  enum Enum { eSCALE = 0, eJOINT_LOCAL_FRAMES = 21, eJOINT_LIMITS = 22, eNUM_VALUES = 48 };
};

typedef PxU32 PxFilterFlags;
struct PxFilterData {
  PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};
typedef PxFilterFlags (*PxSimulationFilterShader)(PxU32 attributes0, PxFilterData filterData0, PxU32 attributes1,
                                                  PxFilterData filterData1, PxU32& pairFlags,
                                                  const void* constantBlock, PxU32 constantBlockSize);
// Every pair collides.
PxFilterFlags PxDefaultSimulationFilterShader(PxU32 attributes0, PxFilterData filterData0, PxU32 attributes1,
                                             PxFilterData filterData1, PxU32& pairFlags, const void* constantBlock,
                                             PxU32 constantBlockSize);

class PxSceneDesc {
 public:
  explicit PxSceneDesc(const PxTolerancesScale& scale);
  bool isValid() const;

  PxVec3 gravity;
  PxSimulationFilterShader filterShader = nullptr;
  PxCpuDispatcher* cpuDispatcher = nullptr;
  PxGpuDispatcher* gpuDispatcher = nullptr;
  PxU32 flags = 0;
  PxPruningStructure::Enum staticStructure = PxPruningStructure::eSTATIC_AABB_TREE;
  PxPruningStructure::Enum dynamicStructure = PxPruningStructure::eDYNAMIC_AABB_TREE;
  PxU32 dynamicTreeRebuildRateHint = 100;
  PxU32 solverBatchSize = 128;
  PxU32 maxNbContactDataBlocks = 65536;
  PxU32 contactReportStreamBufferSize = 8192;
  PxU32 ccdMaxPasses = 1;
  PxReal wakeCounterResetValue = 0.4f;
  PxReal bounceThresholdVelocity;
  PxReal frictionOffsetThreshold;
  PxReal contactCorrelationDistance;
  // [Internal] the length unit the descriptor was made for.
  PxReal lengthScale;
};

class PxScene : public PxUserAllocated {
 public:
  // Removes (does not release) the actors still in the scene.
  void release();
  void setGravity(const PxVec3& gravity);
  PxVec3 getGravity() const;
  bool addActor(PxActor& actor);
  // With wakeOnLostTouch, bodies that touched the actor are woken.
  void removeActor(PxActor& actor, bool wakeOnLostTouch = true);
  PxU32 getNbActors() const;
  bool setVisualizationParameter(PxVisualizationParameter::Enum param, PxReal value);
  PxReal getVisualizationParameter(PxVisualizationParameter::Enum param) const;
  PxU32 getFlags() const { return m_flags; }
  PxGpuDispatcher* getGpuDispatcher() const { return m_gpu_dispatcher; }
  PxCpuDispatcher* getCpuDispatcher() const { return m_cpu_dispatcher; }
  PxReal getFrictionOffsetThreshold() const { return m_friction_offset_threshold; }
  PxReal getContactCorrelationDistance() const { return m_contact_correlation_distance; }

  // One step of dt. The scratch block, when given, must be 16-byte aligned
  // and a multiple of 16 KiB; Bullet keeps its own memory, so it is only
  // checked. Refused while a step waits for fetchResults.
  bool simulate(PxReal dt, void* completionTask = nullptr, void* scratchBlock = nullptr, PxU32 scratchBlockSize = 0,
                bool controlSimulation = true);
  // True when a step had been started and is now done.
  bool fetchResults(bool block = false);

  // [Internal]
  static PxScene* create(const PxSceneDesc& desc);
  btDiscreteDynamicsWorld* world() const { return m_world; }

 private:
  PxScene() = default;
  ~PxScene();
  void wakeTouching(btRigidBody* body);
  // Takes the actor's body and its joints out of the Bullet world.
  void leaveWorld(PxRigidActor& actor);
  void refreshBody(PxRigidActor& actor);
  void addPendingTarget(PxRigidDynamic& body);
  // Keeps where each triangle-mesh actor stands as a step begins.
  void markMeshStarts();
  friend class PxRigidActor;
  friend class PxRigidBody;
  friend class PxRigidDynamic;

  btDefaultCollisionConfiguration* m_configuration = nullptr;
  btCollisionDispatcher* m_dispatcher = nullptr;
  btBroadphaseInterface* m_broadphase = nullptr;
  layer::JointBreakingSolver* m_solver = nullptr;
  btDiscreteDynamicsWorld* m_world = nullptr;
  btAlignedObjectArray<PxActor*> m_actors;
  btAlignedObjectArray<PxRigidDynamic*> m_pending_targets;  // kinematic targets for the next step
  PxCpuDispatcher* m_cpu_dispatcher = nullptr;
  PxGpuDispatcher* m_gpu_dispatcher = nullptr;
  PxU32 m_flags = 0;
  PxReal m_friction_offset_threshold = 0;
  PxReal m_contact_correlation_distance = 0;
  PxReal m_visualization[PxVisualizationParameter::eNUM_VALUES] = {};
  bool m_stepping = false;
};

}  // namespace physx
