// A collision shape of one actor: geometry, material and flags, built into
// the matching Bullet shape.
#pragma once

#include "px_geometry.h"
#include "px_material.h"

class btCollisionShape;

namespace physx {

struct PxShapeFlag {
  enum Enum { eSIMULATION_SHAPE = 1, eSCENE_QUERY_SHAPE = 2, eTRIGGER_SHAPE = 4, eVISUALIZATION = 8 };
};
typedef PxU32 PxShapeFlags;
constexpr PxShapeFlags PxShapeFlags_Default =
    PxShapeFlag::eVISUALIZATION | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eSIMULATION_SHAPE;

class PxShape : public PxUserAllocated {
 public:
  PxGeometryType::Enum getGeometryType() const { return m_type; }
  bool getSphereGeometry(PxSphereGeometry& out) const;
  bool getBoxGeometry(PxBoxGeometry& out) const;
  bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const;
  PxMaterial* getMaterial() const { return m_material; }
  PxShapeFlags getFlags() const { return m_flags; }

  // [Internal]
  static PxShape* create(const PxGeometry& geometry, PxMaterial& material, PxShapeFlags flags);
  ~PxShape();
  btCollisionShape* bulletShape() const { return m_bullet; }
  // Centre and half size of the shape's bounds in its own frame.
  void localBounds(PxVec3& centre, PxVec3& half) const;

 private:
  PxShape() = default;
  PxGeometryType::Enum m_type = PxGeometryType::eSPHERE;
  PxReal m_radius = 0;
  PxVec3 m_half_extents;
  PxTriangleMesh* m_mesh = nullptr;  // one reference held
  PxMeshScale m_scale;
  PxMaterial* m_material = nullptr;  // one reference held
  PxShapeFlags m_flags = 0;
  btCollisionShape* m_bullet = nullptr;
};

}  // namespace physx
