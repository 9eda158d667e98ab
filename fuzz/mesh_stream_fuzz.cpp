// Cooked triangle-mesh streams: the physics layer's reader over any bytes
// read through the plug-in's input stream, and descriptions from the input
// cooked into the plug-in's output stream and read back unchanged. The first
// byte picks which.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "malloc_foundation.h"
#include "mesh_streams.h"
#include "px_cooking.h"

using namespace physx;

namespace {

// Creates the foundation and cooker once, on first call, through function-local statics that
// persist for the process; the check runs on every call.
PxCooking* cooking() {
  static MallocAllocator allocator;
  static QuietErrors errors;
  static PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
  static PxCooking* cooker = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
  FUZZ_CHECK(foundation && cooker);
  return cooker;
}

// Every triangle corner must name an existing vertex, and the bounds must be ordered on each axis.
void check_mesh(const PxTriangleMesh& mesh) {
  FUZZ_CHECK(mesh.getNbVertices() >= 3 && mesh.getNbTriangles() >= 1);
  for (PxU32 t = 0; t < mesh.getNbTriangles(); ++t) {
    PxU32 corners[3];
    mesh.getTriangle(t, corners);
    for (PxU32 c : corners) FUZZ_CHECK(c < mesh.getNbVertices());
  }
  PxVec3 lo, hi;
  mesh.bounds(lo, hi);
  FUZZ_CHECK(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z);
}

// The reader may consume at most length bytes, so a tell() past length means it read beyond the
// stream.
PxTriangleMesh* read_mesh(const unsigned char* bytes, PxU32 length) {
  physx3::MeshInputData input(bytes, length);
  PxTriangleMesh* mesh = PxTriangleMesh::read(input);
  FUZZ_CHECK(input.tell() <= length);
  return mesh;
}

void read_cooked_bytes(const uint8_t* data, size_t size) {
  // A copy of exactly the stream's size, so that a read past it is caught.
  std::vector<unsigned char> bytes(data, data + size);
  PxTriangleMesh* mesh = read_mesh(bytes.data(), PxU32(bytes.size()));
  if (!mesh) return;
  // The stream must hold at least 16 bytes plus 12 per vertex and 12 per triangle; for example, 3
  // vertices and 1 triangle need 16 + 36 + 12 = 64 bytes. 12ull keeps the sum in 64 bits.
  FUZZ_CHECK(16 + 12ull * mesh->getNbVertices() + 12ull * mesh->getNbTriangles() <= size);
  check_mesh(*mesh);
  mesh->release();
}

void cook_and_read_back(FuzzedDataProvider& input) {
  PxTriangleMeshDesc desc;
  desc.flags = input.ConsumeIntegralInRange<PxU32>(0, 3);
  // Flags range from 0 to 3, and the e16_BIT_INDICES bit alone picks 2-byte indices, so the
  // triangle stride runs from 6 to 10 bytes instead of 12 to 16.
  const PxU32 index_size = (desc.flags & PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
  desc.points.count = input.ConsumeIntegralInRange<PxU32>(0, 64);
  desc.points.stride = input.ConsumeIntegralInRange<PxU32>(12, 20);
  desc.triangles.count = input.ConsumeIntegralInRange<PxU32>(0, 64);
  desc.triangles.stride = input.ConsumeIntegralInRange<PxU32>(3 * index_size, 3 * index_size + 4);
  std::vector<uint8_t> points = input.ConsumeBytes<uint8_t>(size_t(desc.points.count) * desc.points.stride);
  // Points missing from a short input are zero-filled, so the array always spans count times
  // stride bytes.
  points.resize(size_t(desc.points.count) * desc.points.stride);
  std::vector<uint8_t> triangles = input.ConsumeRemainingBytes<uint8_t>();
  triangles.resize(size_t(desc.triangles.count) * desc.triangles.stride);
  // An empty array is passed as null, so a zero count goes in with no data.
  desc.points.data = points.empty() ? nullptr : points.data();
  desc.triangles.data = triangles.empty() ? nullptr : triangles.data();

  physx3::MeshOutputStream output;
  if (!cooking()->cookTriangleMesh(desc, output)) {
    // Cooking may fail only for a description that isValid rejects.
    FUZZ_CHECK(!desc.isValid());
    return;
  }
  // For example, 4 points and 2 triangles give 16 + 12 * 6 = 88 bytes.
  FUZZ_CHECK(output.size() == 16 + 12 * (desc.points.count + desc.triangles.count));
  PxTriangleMesh* mesh = read_mesh(output.data(), output.size());
  FUZZ_CHECK(mesh != nullptr);
  FUZZ_CHECK(mesh->getNbVertices() == desc.points.count && mesh->getNbTriangles() == desc.triangles.count);
  for (PxU32 i = 0; i < desc.points.count; ++i) {
    float xyz[3];
    // Only the first 12 bytes of each stride are the point. memcpy reads them even where the
    // stride leaves them unaligned.
    memcpy(xyz, points.data() + size_t(i) * desc.points.stride, sizeof xyz);
    const PxVec3 v = mesh->getVertex(i);
    FUZZ_CHECK(v.x == xyz[0] && v.y == xyz[1] && v.z == xyz[2]);
  }
  check_mesh(*mesh);
  mesh->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Called first so that the foundation and cooker exist whichever path runs.
  cooking();
  if (data[0] & 1) {
    FuzzedDataProvider input(data + 1, size - 1);
    cook_and_read_back(input);
  } else {
    read_cooked_bytes(data + 1, size - 1);
  }
  return 0;
}
