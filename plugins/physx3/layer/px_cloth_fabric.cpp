// Cloth mesh descriptions and the fabric cooked from them.
#include "px_cloth.h"

#include <algorithm>
#include <utility>

namespace physx {

namespace {

// The three indices of triangle i, whatever their width.
void triangleIndices(const PxClothMeshDesc& desc, PxU32 i, PxU32 out[3]) {
  // Each row starts stride bytes after the previous one, so triangle data may be interleaved with
  // other fields; the 16-bit flag decides whether each of the three entries is read as a PxU16 or
  // a PxU32.
  const auto* row = static_cast<const unsigned char*>(desc.triangles.data) + size_t(i) * desc.triangles.stride;
  for (int k = 0; k < 3; ++k) {
    if (desc.flags & PxMeshFlag::e16_BIT_INDICES)
      out[k] = reinterpret_cast<const PxU16*>(row)[k];
    else
      out[k] = reinterpret_cast<const PxU32*>(row)[k];
  }
}

PxVec3 point(const PxClothMeshDesc& desc, PxU32 i) {
  // Reads the first three floats of row i; isValid makes sure the stride holds at least those
  // twelve bytes.
  const auto* p = reinterpret_cast<const float*>(static_cast<const unsigned char*>(desc.points.data) +
                                                 size_t(i) * desc.points.stride);
  return PxVec3(p[0], p[1], p[2]);
}

}  // namespace

bool PxClothMeshDesc::isValid() const {
  // The index width sets the least triangle row stride: 6 bytes for 16-bit indices, 12 for 32-bit.
  PxU32 index_size = (flags & PxMeshFlag::e16_BIT_INDICES) ? 2 : 4;
  if (!points.data || points.count == 0 || points.stride < 3 * sizeof(float)) return false;
  if (!triangles.data || triangles.count == 0 || triangles.stride < 3 * index_size) return false;
  if (quads.count != 0) return false;
  // Inverse masses are optional, but when present they need one float for every point.
  if (invMasses.data && (invMasses.count != points.count || invMasses.stride < sizeof(float))) return false;
  for (PxU32 i = 0; i < points.count; ++i)
    if (!point(*this, i).isFinite()) return false;
  // Checking every index here lets cook read the end points of each edge without bounds checks.
  for (PxU32 t = 0; t < triangles.count; ++t) {
    PxU32 v[3];
    triangleIndices(*this, t, v);
    if (v[0] >= points.count || v[1] >= points.count || v[2] >= points.count) return false;
  }
  return true;
}

PxClothFabric* PxClothFabric::cook(const PxClothMeshDesc& desc) {
  if (!desc.isValid()) return nullptr;
  PxClothFabric* fabric = new PxClothFabric();
  if (!fabric) return nullptr;
  fabric->m_nb_particles = desc.points.count;
  // Each edge is stored as (smaller, larger) so that an edge shared by two triangles sorts next to
  // its twin and unique keeps one copy: triangles (0,1,2) and (2,1,3) both give (1,2).
  std::vector<std::pair<PxU32, PxU32>> edges;
  edges.reserve(size_t(desc.triangles.count) * 3);
  fabric->m_triangles.reserve(size_t(desc.triangles.count) * 3);
  for (PxU32 t = 0; t < desc.triangles.count; ++t) {
    PxU32 v[3];
    triangleIndices(desc, t, v);
    fabric->m_triangles.insert(fabric->m_triangles.end(), v, v + 3);
    for (int k = 0; k < 3; ++k) {
      PxU32 a = v[k], b = v[(k + 1) % 3];
      // A triangle that repeats an index adds no edge between the repeated particle and itself.
      if (a != b) edges.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  for (const auto& edge : edges) {
    fabric->m_edges.push_back(edge.first);
    fabric->m_edges.push_back(edge.second);
    // Rest lengths come from the description's point positions at cook time.
    fabric->m_rest_lengths.push_back((point(desc, edge.second) - point(desc, edge.first)).magnitude());
  }
  return fabric;
}

PxClothFabric* PxClothFabricCreate(PxPhysics&, const PxClothMeshDesc& desc, const PxVec3& gravityDir, bool) {
  // The gravity direction is only checked for being finite; nothing else reads it.
  if (!gravityDir.isFinite()) {
    PX_REPORT(eINVALID_PARAMETER, "PxClothFabricCreate: the gravity direction must be finite");
    return nullptr;
  }
  PxClothFabric* fabric = PxClothFabric::cook(desc);
  if (!fabric) PX_REPORT(eINVALID_PARAMETER, "PxClothFabricCreate: invalid cloth mesh description");
  return fabric;
}

}  // namespace physx
