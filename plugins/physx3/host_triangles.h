// A host mesh's triangles as the cooker and the fabric cooker take them:
// its own index array, 16- or 32-bit, described in place.
#pragma once

#include "px_api.h"
#include "vexa3d/mesh.h"

namespace physx3 {

// Fills triangles (count, stride, data) and adds the 16-bit flag to flags
// when the host keeps 16-bit indices.
inline void describe_host_triangles(const vexa3d::MeshData& data, physx::PxBoundedData& triangles,
                                    physx::PxU32& flags) {
  triangles.count = data.m_num_faces;
  if (data.m_index_width == 16) {
    triangles.stride = 3 * sizeof(vexa3d::u16);
    triangles.data = data.m_indices16;
    flags |= physx::PxMeshFlag::e16_BIT_INDICES;
  } else {
    triangles.stride = 3 * sizeof(vexa3d::u32);
    triangles.data = data.m_indices32;
  }
}

}  // namespace physx3
