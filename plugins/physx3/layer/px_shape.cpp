/*
 * Builds a PxShape's Bullet collision shape from the given geometry and keeps enough of that
 * geometry to hand it back. create checks the geometry and makes the matching Bullet shape. Only
 * once that succeeds does it take one reference on the material; triangle meshes also take one on
 * the mesh. The destructor gives both back. The Bullet shape's user pointer leads back to the
 * PxShape, and localBounds works from the kept geometry rather than from Bullet.
 */
#include "px_shape.h"

#include "px_triangle_mesh.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>

#include <algorithm>

namespace physx {

namespace {

// Bullet keeps a skin of 0.04 around boxes; a small box keeps a skin of a
// fifth of its smallest half size, so that its corners stay where given.
btCollisionShape* makeBox(const PxVec3& half) {
  // Example: half sizes (1, 0.5, 0.05) give 0.2 * 0.05 = 0.01, below the default 0.04, so the
  // margin becomes 0.01.
  auto* box = new btBoxShape(toBt(half));
  if (!box) return nullptr;
  float smallest = std::min(half.x, std::min(half.y, half.z));
  box->setMargin(std::min(box->getMargin(), 0.2f * smallest));
  return box;
}

// Exact comparison: a rotation that is identity only within rounding is refused.
bool isIdentity(const PxQuat& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1; }

}  // namespace

bool PxTriangleMeshGeometry::isValid() const {
  // The Bullet scaled mesh shape takes only per-axis scale, so the scale must be finite and
  // positive on every axis and its rotation exactly identity.
  return triangleMesh && scale.scale.isFinite() && scale.scale.x > 0 && scale.scale.y > 0 && scale.scale.z > 0 &&
         isIdentity(scale.rotation);
}

PxShape* PxShape::create(const PxGeometry& geometry, PxMaterial& material, PxShapeFlags flags) {
  PxShape* shape = new PxShape();
  if (!shape) return nullptr;
  shape->m_type = geometry.getType();
  shape->m_flags = flags;
  switch (geometry.getType()) {
    case PxGeometryType::eSPHERE: {
      auto& sphere = static_cast<const PxSphereGeometry&>(geometry);
      if (!sphere.isValid()) break;
      shape->m_radius = sphere.radius;
      shape->m_bullet = new btSphereShape(sphere.radius);
      break;
    }
    case PxGeometryType::eBOX: {
      auto& box = static_cast<const PxBoxGeometry&>(geometry);
      if (!box.isValid()) break;
      shape->m_half_extents = box.halfExtents;
      shape->m_bullet = makeBox(box.halfExtents);
      break;
    }
    case PxGeometryType::ePLANE:
      // The normal is +x in the shape's own frame with offset 0; the actor's pose places and turns
      // the plane.
      shape->m_bullet = new btStaticPlaneShape(btVector3(1, 0, 0), 0);
      break;
    case PxGeometryType::eTRIANGLEMESH: {
      auto& mesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
      if (!mesh.isValid()) break;
      shape->m_mesh = mesh.triangleMesh;
      shape->m_mesh->acquireReference();
      shape->m_scale = mesh.scale;
      // Wraps the mesh's shared BVH shape with this shape's scale, so many shapes can use one
      // cooked mesh.
      shape->m_bullet = new btScaledBvhTriangleMeshShape(mesh.triangleMesh->bulletShape(), toBt(mesh.scale.scale));
      break;
    }
    default:
      break;
  }
  // Invalid geometry or an unhandled type leaves m_bullet null and ends here; the material
  // reference is not yet taken, so the destructor releases only a mesh reference that was taken.
  if (!shape->m_bullet) {
    PX_REPORT(eINVALID_PARAMETER, "PxShape: invalid or unsupported geometry (type %d)", int(geometry.getType()));
    delete shape;
    return nullptr;
  }
  shape->m_material = &material;
  material.acquireReference();
  // Lets code holding the Bullet shape find the PxShape again.
  shape->m_bullet->setUserPointer(shape);
  return shape;
}

PxShape::~PxShape() {
  // The Bullet shape goes before the mesh whose BVH shape it wraps is released.
  delete m_bullet;
  if (m_mesh) m_mesh->release();
  if (m_material) m_material->release();
}

bool PxShape::getSphereGeometry(PxSphereGeometry& out) const {
  // Returns false with out untouched when the shape holds another geometry type; the box and mesh
  // getters do the same.
  if (m_type != PxGeometryType::eSPHERE) return false;
  out = PxSphereGeometry(m_radius);
  return true;
}

bool PxShape::getBoxGeometry(PxBoxGeometry& out) const {
  if (m_type != PxGeometryType::eBOX) return false;
  out = PxBoxGeometry(m_half_extents.x, m_half_extents.y, m_half_extents.z);
  return true;
}

bool PxShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const {
  if (m_type != PxGeometryType::eTRIANGLEMESH) return false;
  out = PxTriangleMeshGeometry(m_mesh, m_scale);
  return true;
}

void PxShape::localBounds(PxVec3& centre, PxVec3& half) const {
  switch (m_type) {
    case PxGeometryType::eSPHERE:
      centre = PxVec3();
      half = PxVec3(m_radius, m_radius, m_radius);
      return;
    case PxGeometryType::eBOX:
      centre = PxVec3();
      half = m_half_extents;
      return;
    case PxGeometryType::eTRIANGLEMESH: {
      PxVec3 lo, hi;
      m_mesh->bounds(lo, hi);
      // isValid kept every scale axis positive, so scaling keeps lo below hi. Example: lo
      // (-1,0,0), hi (1,2,0), scale (2,1,1) give centre (0,1,0) and half (2,1,0).
      PxVec3 s = m_scale.scale;
      lo = PxVec3(lo.x * s.x, lo.y * s.y, lo.z * s.z);
      hi = PxVec3(hi.x * s.x, hi.y * s.y, hi.z * s.z);
      centre = (lo + hi) * 0.5f;
      half = (hi - lo) * 0.5f;
      return;
    }
    default:
      // Planes and other types report an empty box at the origin.
      centre = PxVec3();
      half = PxVec3();
      return;
  }
}

}  // namespace physx
