/*
 * Turns each rigid actor of a Bullet collision world into a ParticleCollider and tests one
 * particle step against it. gatherColliders keeps the actors whose shape is a plane, sphere, box
 * or triangle mesh, each with world bounds. particleContact first rejects by those bounds. It then
 * sends meshes to meshContact and puts any other particle restOffset off the surface along the
 * signed distance's normal. Meshes also keep their start-of-step pose and both inverses, so that
 * meshContact can judge where the particle began against where the mesh was then.
 */
#include "px_particle_collision.h"

#include "px_actor.h"

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>

#include <algorithm>
#include <cfloat>

namespace physx {
namespace layer {

namespace {

PxVec3 rotate(const PxQuat& q, const PxVec3& v) { return toPx(quatRotate(toBt(q), toBt(v))); }
PxVec3 unrotate(const PxQuat& q, const PxVec3& v) { return toPx(quatRotate(toBt(q).inverse(), toBt(v))); }

// World bounds of a box of half size `half` about `centre` in the frame
// of `pose` (a sphere is a box of equal halves).
void boxBounds(const PxTransform& pose, const PxVec3& half, const PxVec3& centre, PxVec3& lo, PxVec3& hi) {
  // Each local axis, rotated into the world, adds its components' sizes times that axis's half
  // size to the world half extents: halves (1,1,h) turned 45 degrees about z give x and y extents
  // of about 1.414.
  PxVec3 extent;
  for (int axis = 0; axis < 3; ++axis) {
    PxVec3 unit;
    (&unit.x)[axis] = 1;
    PxVec3 e = rotate(pose.q, unit);
    extent.x += std::fabs(e.x) * (&half.x)[axis];
    extent.y += std::fabs(e.y) * (&half.x)[axis];
    extent.z += std::fabs(e.z) * (&half.x)[axis];
  }
  // The centre is given in the pose's frame, so it is rotated before the pose's origin is added.
  PxVec3 middle = pose.p + rotate(pose.q, centre);
  lo = middle - extent;
  hi = middle + extent;
}

void boxBounds(ParticleCollider& c, const PxVec3& half, const PxVec3& centre = PxVec3()) {
  boxBounds(c.pose, half, centre, c.lo, c.hi);
}

// A mesh's bounds cover the step: a particle it swept over is still met.
void sweptBounds(ParticleCollider& c, const PxVec3& half, const PxVec3& centre) {
  PxVec3 lo, hi;
  boxBounds(c.start, half, centre, lo, hi);
  // Fills c.lo and c.hi from the pose after the step, which are then widened to also cover the box
  // at the start pose.
  boxBounds(c, half, centre);
  c.lo = PxVec3(std::min(lo.x, c.lo.x), std::min(lo.y, c.lo.y), std::min(lo.z, c.lo.z));
  c.hi = PxVec3(std::max(hi.x, c.hi.x), std::max(hi.y, c.hi.y), std::max(hi.z, c.hi.z));
}

bool colliderOf(const PxRigidActor& actor, ParticleCollider& c) {
  const PxShape* shape = actor.getShape();
  if (!shape) return false;
  c.pose = actor.getGlobalPose();
  switch (shape->getGeometryType()) {
    case PxGeometryType::ePLANE:
      c.kind = ParticleCollider::ePLANE;
      // Unbounded, so outsideBounds never rejects a finite point against a plane.
      c.lo = PxVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
      c.hi = PxVec3(FLT_MAX, FLT_MAX, FLT_MAX);
      return true;
    case PxGeometryType::eSPHERE: {
      PxSphereGeometry sphere;
      shape->getSphereGeometry(sphere);
      c.kind = ParticleCollider::eSPHERE;
      c.half = PxVec3(sphere.radius, sphere.radius, sphere.radius);
      // A sphere looks the same at any rotation; dropping it keeps the bounds the tight cube of
      // the radius rather than a turned box's larger one.
      c.pose.q = PxQuat();
      boxBounds(c, c.half);
      return true;
    }
    case PxGeometryType::eBOX: {
      PxBoxGeometry box;
      shape->getBoxGeometry(box);
      c.kind = ParticleCollider::eBOX;
      c.half = box.halfExtents;
      boxBounds(c, c.half);
      return true;
    }
    case PxGeometryType::eTRIANGLEMESH: {
      PxVec3 centre, half;
      shape->localBounds(centre, half);
      c.kind = ParticleCollider::eMESH;
      // The cast takes a triangle-mesh shape's Bullet shape to be a btConcaveShape.
      c.mesh = static_cast<const btConcaveShape*>(shape->bulletShape());
      c.start = actor.stepStartPose();
      c.frame = toBt(c.pose);
      c.toLocal = c.frame.inverse();
      c.toLocalAtStart = toBt(c.start).inverse();
      sweptBounds(c, half, centre);
      return true;
    }
    default:
      // Any other geometry gives no collider, so gatherColliders leaves that actor out.
      return false;
  }
}

bool boxDistance(const ParticleCollider& c, const PxVec3& p, PxReal& distance, PxVec3& normal) {
  PxVec3 local = unrotate(c.pose.q, p - c.pose.p);
  // Per axis, positive when local lies beyond that pair of faces, negative by how far inside.
  PxVec3 outside(std::fabs(local.x) - c.half.x, std::fabs(local.y) - c.half.y, std::fabs(local.z) - c.half.z);
  if (outside.x > 0 || outside.y > 0 || outside.z > 0) {
    PxVec3 clamped(std::max(-c.half.x, std::min(c.half.x, local.x)), std::max(-c.half.y, std::min(c.half.y, local.y)),
                   std::max(-c.half.z, std::min(c.half.z, local.z)));
    // From the nearest point of the box, so the distance is positive: half (1,1,1) and local
    // (3,0,0) clamp to (1,0,0), giving distance 2 and normal +x.
    PxVec3 d = local - clamped;
    distance = d.magnitude();
    normal = rotate(c.pose.q, d * (1 / distance));
    return true;
  }
  // Inside: out through the nearest face.
  int axis = outside.x > outside.y ? (outside.x > outside.z ? 0 : 2) : (outside.y > outside.z ? 1 : 2);
  PxVec3 n;
  (&n.x)[axis] = (&local.x)[axis] < 0 ? -1.0f : 1.0f;
  distance = (&outside.x)[axis];
  normal = rotate(c.pose.q, n);
  return true;
}

// Signed distance from p to the collider's surface (negative inside) and
// the outward normal there. False when p is farther than reach.
bool colliderDistance(const ParticleCollider& c, const PxVec3& p, PxReal reach, PxReal& distance, PxVec3& normal) {
  switch (c.kind) {
    case ParticleCollider::ePLANE:
      // Plane shapes are the plane x = 0 of their frame, solid below.
      normal = rotate(c.pose.q, PxVec3(1, 0, 0));
      distance = normal.dot(p - c.pose.p);
      break;
    case ParticleCollider::eSPHERE: {
      PxVec3 d = p - c.pose.p;
      PxReal length = d.magnitude();
      // A point at the very centre has no direction, so it takes +y.
      normal = length > 0 ? d * (1 / length) : PxVec3(0, 1, 0);
      distance = length - c.half.x;
      break;
    }
    case ParticleCollider::eBOX:
      boxDistance(c, p, distance, normal);
      break;
    case ParticleCollider::eMESH:
      // particleContact sends meshes to meshContact before this point.
      return false;
  }
  // reach is the rest offset: contact starts before the surface is touched.
  return distance < reach;
}

bool outsideBounds(const ParticleCollider& c, const PxVec3& lo, const PxVec3& hi) {
  // True when the boxes are apart on some axis.
  return hi.x < c.lo.x || hi.y < c.lo.y || hi.z < c.lo.z || lo.x > c.hi.x || lo.y > c.hi.y || lo.z > c.hi.z;
}

}  // namespace

std::vector<ParticleCollider> gatherColliders(const btCollisionWorld& world) {
  std::vector<ParticleCollider> colliders;
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    // Objects without a user pointer are skipped; any user pointer that is set is read as a
    // PxRigidActor.
    auto* actor = static_cast<const PxRigidActor*>(objects[i]->getUserPointer());
    ParticleCollider c;
    if (actor && colliderOf(*actor, c)) colliders.push_back(c);
  }
  return colliders;
}

bool particleContact(const ParticleCollider& c, const PxVec3& from, const PxVec3& to, PxReal restOffset,
                     ParticleContact& contact) {
  // Bounds are padded by the rest offset, since a particle that close already counts as a contact.
  PxVec3 reach(restOffset, restOffset, restOffset);
  if (c.kind == ParticleCollider::eMESH) {
    // Meshes are judged by the whole path, so the box covers both ends.
    PxVec3 lo(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z));
    PxVec3 hi(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z));
    if (outsideBounds(c, lo - reach, hi + reach)) return false;
    return meshContact(c, from, to, restOffset, contact);
  }
  // Other shapes are judged only by where the particle ends; from is not used.
  if (outsideBounds(c, to - reach, to + reach)) return false;
  PxReal distance = 0;
  PxVec3 normal;
  if (!colliderDistance(c, to, restOffset, distance, normal)) return false;
  // Moves along the normal until restOffset off the surface: a sphere contact at distance 0.04
  // with offset 0.1 moves 0.06 out, a point 0.2 inside a box moves 0.3.
  contact.position = to + normal * (restOffset - distance);
  contact.normals[0] = normal;
  contact.normalCount = 1;
  return true;
}

}  // namespace layer
}  // namespace physx
