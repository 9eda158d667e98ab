// Triangle-mesh actors from host meshes, cooked through memory.
#include "physx3.h"

#include "host_triangles.h"
#include "mesh_streams.h"
#include "vexa3d/core.h"
#include "vexa3d/mesh.h"

#include <memory>
#include <new>

using namespace physx;

namespace physx3 {

namespace {

// Three floats per vertex, read through the host's position accessor.
// Null when the count does not fit the cooker's 32-bit counts.
std::unique_ptr<float[]> copy_points(const vexa3d::MeshData& data, vexa3d::u64 count) {
  if (count > 0x0FFFFFFFull) return nullptr;
  std::unique_ptr<float[]> points(new (std::nothrow) float[count * 3]);
  if (!points) return nullptr;
  for (vexa3d::u64 i = 0; i < count; ++i) data.get_vertex_position(&points[i * 3], i);
  return points;
}

}  // namespace

int PhysX3::create_mesh(int scene, vexa3d::Mesh* mesh, float x, float y, float z, float density, int material) {
  PxScene* s = nullptr;
  PxMaterial* m = nullptr;
  if (!m_cooking || !find_creator_targets(scene, material, "create_mesh", s, m)) return -1;
  if (!mesh) return -1;
  const vexa3d::MeshData& data = *mesh->get_mesh_data();
  vexa3d::u64 vertex_count = data.m_num_vertices;
  // NOTE: the points live in a smart array, so every return below frees
  // them; the cooker checks counts and indices against the host's arrays.
  std::unique_ptr<float[]> points = copy_points(data, vertex_count);
  if (!points) return -1;

  PxTriangleMeshDesc desc;
  desc.points.count = PxU32(vertex_count);
  desc.points.stride = 3 * sizeof(float);
  desc.points.data = points.get();
  describe_host_triangles(data, desc.triangles, desc.flags);

  MeshOutputStream cooked;
  if (!m_cooking->cookTriangleMesh(desc, cooked)) return -1;
  MeshInputData input(cooked.data(), cooked.size());
  PxTriangleMesh* triangles = m_physics->createTriangleMesh(input);
  points.reset();
  if (!triangles) return -1;

  PxTransform pose(PxVec3(x, y, z));
  PxTriangleMeshGeometry geometry(triangles, PxMeshScale());
  PxRigidActor* actor = nullptr;
  if (density > 0) {
    PxRigidDynamic* body = m_physics->createRigidDynamic(pose);
    if (body && body->createShape(geometry, *m, PxShapeFlags_Default)) {
      PxRigidBodyExt::updateMassAndInertia(*body, density, nullptr, false);
      body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
      actor = body;
    } else if (body) {
      body->release();
    }
  } else {
    PxRigidStatic* fixed = m_physics->createRigidStatic(pose);
    if (fixed && fixed->createShape(geometry, *m, PxShapeFlags_Default))
      actor = fixed;
    else if (fixed)
      fixed->release();
  }
  triangles->release();
  if (!actor) return -1;
  return add_actor(s, actor);
}

}  // namespace physx3
