// The scene's rigid shapes as particles see them: planes, spheres, boxes
// and triangle meshes at their poses after the rigid step (meshes also at
// their poses before it).
#pragma once

#include "px_math.h"

#include <vector>

class btCollisionWorld;
class btConcaveShape;

namespace physx {
namespace layer {

struct ParticleCollider {
  enum Kind { ePLANE, eSPHERE, eBOX, eMESH } kind;
  PxTransform pose;
  // Meshes: the pose at the start of the step. A particle's previous
  // position is judged against where the mesh was then.
  PxTransform start;
  PxVec3 half;  // box half extents; x is the sphere's radius
  PxVec3 lo, hi;  // world bounds (planes: unbounded; meshes: over the step)
  const btConcaveShape* mesh = nullptr;  // the triangles, in the pose's frame
  // Meshes: the pose, and the inverses of both poses, made once a step.
  btTransform frame, toLocal, toLocalAtStart;
};

std::vector<ParticleCollider> gatherColliders(const btCollisionWorld& world);

// Where a particle ends instead, and the surfaces it ended against: one,
// or at a mesh's crease up to three.
struct ParticleContact {
  static constexpr int kMaxNormals = 3;
  PxVec3 position;
  PxVec3 normals[kMaxNormals];
  int normalCount = 0;
};

// A particle moving from `from` to `to` against one collider: true when its
// path meets the collider or ends within restOffset of it, with where it
// ends instead (restOffset off the surface) and the surface's normal there.
bool particleContact(const ParticleCollider& collider, const PxVec3& from, const PxVec3& to, PxReal restOffset,
                     ParticleContact& contact);

// The same against a triangle mesh, which has no inside: a particle stays
// on the side of each triangle it comes from, so a fast one cannot pass
// through within one step, nor slip through a crease where it meets two
// or three triangles at once.
bool meshContact(const ParticleCollider& collider, const PxVec3& from, const PxVec3& to, PxReal restOffset,
                 ParticleContact& contact);

}  // namespace layer
}  // namespace physx
