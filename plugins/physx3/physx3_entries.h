// The records by which the plug-in names its SDK objects with host ids.
#pragma once

#include "px_api.h"

#include <vector>

namespace physx3 {

struct ParticleData;  // particle actors, with the particle systems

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

struct Vec3f {
  float x, y, z;
};

struct ActorEntry {
  int id;
  physx::PxActor* actor;
  ParticleData* particles;  // particle actors only
  std::vector<Vec3f> cloth_positions;
  std::vector<Vec3f> cloth_normals;
};

struct JointEntry {
  int id;
  void* joint;  // joints come with the joint operations
};

}  // namespace physx3
