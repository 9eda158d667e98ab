// The records by which the plug-in names its SDK objects with host ids.
#pragma once

#include "px_api.h"
#include "vexa3d/math.h"

#include <vector>

namespace physx3 {

// The particles the plug-in itself created in a particle actor.
struct ParticleData {
  vexa3d::u32 count = 0;  // 0 until the first creation
  std::vector<physx::PxU32> indices;
  std::vector<physx::PxVec3> positions;
  std::vector<physx::PxVec3> velocities;
};

struct SceneEntry {
  int id;
  physx::PxScene* scene;
  // Each scene owns the dispatcher that runs its steps, released after it.
  physx::PxDefaultCpuDispatcher* dispatcher;
};

struct MaterialEntry {
  int id;
  physx::PxMaterial* material;
};

struct ActorEntry {
  int id;
  physx::PxActor* actor;
  ParticleData* particles;  // particle actors only
  std::vector<physx::PxVec3> cloth_positions;  // cloths: scratch for their normals
  std::vector<physx::PxVec3> cloth_normals;
};

// Joint kinds as the host names them.
enum JOINT_TYPE {
  JOINT_SPHERICAL = 0,
  JOINT_REVOLUTE = 1,
  JOINT_FIXED = 2,
  JOINT_DISTANCE = 3,
  JOINT_PRISMATIC = 4,
  JOINT_D6 = 5,
};

struct JointEntry {
  int id;
  int type;  // JOINT_TYPE
  physx::PxJoint* joint;
  physx::PxActor* actor0;  // null: no such actor
  physx::PxActor* actor1;
};

}  // namespace physx3
