/*
 * Checks triangle mesh descriptions, writes them in the cooked form and reads that form back into
 * a mesh with a Bullet BVH shape. The cooked bytes are a four-word header, three floats per point
 * and three 32-bit indices per triangle, whatever index width the description used. read checks
 * the header against the stream length, then every index and point, before building Bullet arrays
 * over the mesh's own point and index storage.
 */
#include "px_triangle_mesh.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cstring>

namespace physx {

namespace {

constexpr PxU32 kHeaderWords = 4;  // magic, point count, triangle count, reserved
// A cooked mesh must fit in a stream whose length is a PxU32; this also keeps the PxU32 cast in
// readAll exact.
constexpr uint64_t kMaxCookedBytes = 0xFFFFFFFFull;

PxU32 indexAt(const PxTriangleMeshDesc& desc, PxU32 triangle, PxU32 corner) {
  // memcpy reads through any stride, even one that leaves the value unaligned.
  const char* row = static_cast<const char*>(desc.triangles.data) + size_t(triangle) * desc.triangles.stride;
  if (desc.flags & PxMeshFlag::e16_BIT_INDICES) {
    PxU16 v;
    memcpy(&v, row + corner * sizeof(PxU16), sizeof v);
    return v;
  }
  PxU32 v;
  memcpy(&v, row + corner * sizeof(PxU32), sizeof v);
  return v;
}

PxVec3 pointAt(const PxTriangleMeshDesc& desc, PxU32 i) {
  float xyz[3];
  memcpy(xyz, static_cast<const char*>(desc.points.data) + size_t(i) * desc.points.stride, sizeof xyz);
  return PxVec3(xyz[0], xyz[1], xyz[2]);
}

// Example: 3 points and 1 triangle need 16 + 36 + 12 = 64 bytes; 64-bit math keeps counts near the
// PxU32 limit from wrapping.
uint64_t cookedSize(uint64_t points, uint64_t triangles) { return 4 * kHeaderWords + 12 * points + 12 * triangles; }

bool readAll(PxInputData& stream, void* dest, uint64_t bytes) { return stream.read(dest, PxU32(bytes)) == bytes; }

}  // namespace

bool PxTriangleMeshDesc::isValid() const {
  PxU32 index_size = (flags & PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
  // Strides must cover three floats per point and three indices per triangle.
  if (points.count < 3 || !points.data || points.stride < 12) return false;
  if (triangles.count < 1 || !triangles.data || triangles.stride < 3 * index_size) return false;
  // Checked before the loops, so huge counts are refused without touching their data.
  if (cookedSize(points.count, triangles.count) > kMaxCookedBytes) return false;
  for (PxU32 i = 0; i < points.count; ++i)
    if (!pointAt(*this, i).isFinite()) return false;
  for (PxU32 t = 0; t < triangles.count; ++t)
    for (PxU32 c = 0; c < 3; ++c)
      if (indexAt(*this, t, c) >= points.count) return false;
  return true;
}

namespace layer {

bool writeCookedMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) {
  PxU32 header[kHeaderWords] = {kCookedMeshMagic, desc.points.count, desc.triangles.count, 0};
  if (stream.write(header, sizeof header) != sizeof header) return false;
  for (PxU32 i = 0; i < desc.points.count; ++i) {
    PxVec3 p = pointAt(desc, i);
    float xyz[3] = {p.x, p.y, p.z};
    if (stream.write(xyz, sizeof xyz) != sizeof xyz) return false;
  }
  // Flipping swaps the second and third corners, reversing each triangle's winding, so the cooked
  // data needs no flag.
  bool flip = desc.flags & PxMeshFlag::eFLIPNORMALS;
  for (PxU32 t = 0; t < desc.triangles.count; ++t) {
    PxU32 tri[3] = {indexAt(desc, t, 0), indexAt(desc, t, flip ? 2 : 1), indexAt(desc, t, flip ? 1 : 2)};
    if (stream.write(tri, sizeof tri) != sizeof tri) return false;
  }
  return true;
}

}  // namespace layer

PxTriangleMesh* PxTriangleMesh::read(PxInputData& stream) {
  PxU32 header[kHeaderWords];
  uint64_t length = stream.getLength();
  // The size check against the stream length comes before any allocation, so a header with huge
  // counts cannot ask for more than the stream could fill.
  if (!readAll(stream, header, sizeof header) || header[0] != layer::kCookedMeshMagic || header[1] < 3 || header[2] < 1 ||
      cookedSize(header[1], header[2]) > length) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createTriangleMesh: the stream holds no cooked triangle mesh");
    return nullptr;
  }
  PxTriangleMesh* mesh = new PxTriangleMesh();
  if (!mesh) return nullptr;
  // Points times 12 is at most the stream length, so points times 3 fits in an int.
  mesh->m_points.resize(int(header[1]) * 3);
  mesh->m_indices.resize(int(header[2]) * 3);
  bool ok = readAll(stream, &mesh->m_points[0], uint64_t(header[1]) * 12) &&
            readAll(stream, &mesh->m_indices[0], uint64_t(header[2]) * 12);
  // Indices are read as int, so values past INT_MAX come out negative and fail the first test.
  for (int i = 0; ok && i < mesh->m_indices.size(); ++i)
    ok = mesh->m_indices[i] >= 0 && PxU32(mesh->m_indices[i]) < header[1];
  for (int i = 0; ok && i < mesh->m_points.size(); ++i) ok = std::isfinite(mesh->m_points[i]);
  if (!ok) {
    PX_REPORT(eINVALID_PARAMETER, "PxPhysics::createTriangleMesh: damaged cooked data");
    // A mesh that fails any check is dropped through release.
    mesh->release();
    return nullptr;
  }
  // Both strides are 12 bytes: three ints per triangle and three floats per point. The Bullet
  // arrays point into m_points and m_indices, so those must not be resized while the mesh lives.
  mesh->m_arrays = new btTriangleIndexVertexArray(int(header[2]), &mesh->m_indices[0], 12, int(header[1]),
                                                  &mesh->m_points[0], 12);
  // Quantized AABB compression on, and the BVH built now.
  mesh->m_shape = new btBvhTriangleMeshShape(mesh->m_arrays, true, true);
  return mesh;
}

PxTriangleMesh::~PxTriangleMesh() {
  // The shape goes before the arrays it reads.
  delete m_shape;
  delete m_arrays;
}

void PxTriangleMesh::getTriangle(PxU32 i, PxU32 out[3]) const {
  // No range check: i must be below getNbTriangles().
  for (int c = 0; c < 3; ++c) out[c] = PxU32(m_indices[int(3 * i) + c]);
}

void PxTriangleMesh::bounds(PxVec3& lo, PxVec3& hi) const {
  // Needs at least one vertex; read guarantees three.
  lo = hi = getVertex(0);
  for (PxU32 i = 1; i < getNbVertices(); ++i) {
    PxVec3 v = getVertex(i);
    lo = PxVec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi = PxVec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
}

}  // namespace physx
