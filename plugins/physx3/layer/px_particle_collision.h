// The scene's rigid shapes as particles see them: planes, spheres and
// boxes at their poses after the rigid step. Triangle meshes are not met.
#pragma once

#include "px_math.h"

#include <vector>

class btCollisionWorld;

namespace physx {
namespace layer {

struct ParticleCollider {
  enum Kind { ePLANE, eSPHERE, eBOX } kind;
  PxTransform pose;
  PxVec3 half;  // box half extents; x is the sphere's radius
  PxVec3 lo, hi;  // world bounds (planes: unbounded)
};

std::vector<ParticleCollider> gatherColliders(const btCollisionWorld& world);

// Signed distance from p to the collider's surface (negative inside) and
// the outward normal there. False when p is farther than reach.
bool colliderDistance(const ParticleCollider& collider, const PxVec3& p, PxReal reach, PxReal& distance,
                      PxVec3& normal);

}  // namespace layer
}  // namespace physx
