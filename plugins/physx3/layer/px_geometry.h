// Shape geometries: sphere, box, plane and scaled triangle mesh.
#pragma once

#include "px_math.h"

namespace physx {

class PxTriangleMesh;

struct PxGeometryType {
  enum Enum { eSPHERE = 0, ePLANE = 1, eCAPSULE = 2, eBOX = 3, eCONVEXMESH = 4, eTRIANGLEMESH = 5, eHEIGHTFIELD = 6 };
};

class PxGeometry {
 public:
  PxGeometryType::Enum getType() const { return m_type; }

 protected:
  explicit PxGeometry(PxGeometryType::Enum type) : m_type(type) {}
  PxGeometryType::Enum m_type;
};

class PxSphereGeometry : public PxGeometry {
 public:
  explicit PxSphereGeometry(PxReal r = 0) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
  bool isValid() const { return std::isfinite(radius) && radius > 0; }
  PxReal radius;
};

class PxBoxGeometry : public PxGeometry {
 public:
  PxBoxGeometry(PxReal hx = 0, PxReal hy = 0, PxReal hz = 0) : PxGeometry(PxGeometryType::eBOX), halfExtents(hx, hy, hz) {}
  bool isValid() const { return halfExtents.isFinite() && halfExtents.x > 0 && halfExtents.y > 0 && halfExtents.z > 0; }
  PxVec3 halfExtents;
};

// The half space x <= 0 of the shape's frame.
class PxPlaneGeometry : public PxGeometry {
 public:
  PxPlaneGeometry() : PxGeometry(PxGeometryType::ePLANE) {}
};

struct PxMeshScale {
  PxMeshScale() : scale(1, 1, 1) {}
  PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
  PxVec3 scale;
  PxQuat rotation;
};

class PxTriangleMeshGeometry : public PxGeometry {
 public:
  explicit PxTriangleMeshGeometry(PxTriangleMesh* mesh = nullptr, const PxMeshScale& s = PxMeshScale())
      : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), triangleMesh(mesh) {}
  // Bullet scales a mesh along its own axes only: the scale's rotation
  // must be the identity.
  bool isValid() const;
  PxMeshScale scale;
  PxTriangleMesh* triangleMesh;
};

}  // namespace physx
