// Triangle meshes: the description handed to the cooker and the mesh read
// back from cooked bytes, shared by the shapes that use it.
#pragma once

#include "px_refcounted.h"
#include "px_stream.h"

#include <LinearMath/btAlignedObjectArray.h>

class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

namespace physx {

struct PxBoundedData {
  PxU32 count = 0;
  PxU32 stride = 0;
  const void* data = nullptr;
};

struct PxMeshFlag {
  enum Enum { eFLIPNORMALS = 1, e16_BIT_INDICES = 2 };
};

class PxTriangleMeshDesc {
 public:
  PxTriangleMeshDesc() = default;
  // Counts, strides, pointers, finite points and indices in range.
  bool isValid() const;
  PxBoundedData points;
  PxBoundedData triangles;
  PxU32 flags = 0;
  PxReal convexEdgeThreshold = 0.001f;
};

class PxTriangleMesh : public PxRefCounted {
 public:
  PxU32 getNbVertices() const { return PxU32(m_points.size() / 3); }
  PxU32 getNbTriangles() const { return PxU32(m_indices.size() / 3); }
  PxVec3 getVertex(PxU32 i) const { return PxVec3(m_points[3 * i], m_points[3 * i + 1], m_points[3 * i + 2]); }
  // The three vertex indices of triangle i.
  void getTriangle(PxU32 i, PxU32 out[3]) const;

  // [Internal]
  static PxTriangleMesh* read(PxInputData& stream);
  btBvhTriangleMeshShape* bulletShape() const { return m_shape; }
  void bounds(PxVec3& lo, PxVec3& hi) const;

 private:
  PxTriangleMesh() = default;
  ~PxTriangleMesh() override;
  btAlignedObjectArray<float> m_points;
  btAlignedObjectArray<int> m_indices;
  btTriangleIndexVertexArray* m_arrays = nullptr;
  btBvhTriangleMeshShape* m_shape = nullptr;
};

// The cooked form: a header, the points, then 32-bit indices.
namespace layer {
constexpr PxU32 kCookedMeshMagic = 0x314D544B;  // "KTM1"
bool writeCookedMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream);
}  // namespace layer

}  // namespace physx
