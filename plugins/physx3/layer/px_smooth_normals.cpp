/*
 * Computes per-vertex normals as area-weighted sums of the normals of the triangles using each
 * vertex, then normalizes and optionally flips them.
 */
#include "px_cloth.h"

#include <algorithm>

namespace physx {

bool PxBuildSmoothNormals(PxU32 nbTris, PxU32 nbVerts, const PxVec3* verts, const PxU32* dFaces,
                          const PxU16* wFaces, PxVec3* normals, bool flip) {
  // Exactly one of the 32-bit and 16-bit index arrays may be given; both may be null only when
  // there are no triangles.
  if (!verts || !normals || (dFaces && wFaces) || (!dFaces && !wFaces && nbTris)) return false;
  std::fill(normals, normals + nbVerts, PxVec3());
  for (PxU32 t = 0; t < nbTris; ++t) {
    PxU32 v[3];
    for (int k = 0; k < 3; ++k) v[k] = dFaces ? dFaces[3 * t + k] : wFaces[3 * t + k];
    // An out-of-range index returns false with the normals left partly summed.
    if (v[0] >= nbVerts || v[1] >= nbVerts || v[2] >= nbVerts) return false;
    // The cross product's length is twice the area: larger faces weigh more.
    PxVec3 n = (verts[v[1]] - verts[v[0]]).cross(verts[v[2]] - verts[v[0]]);
    for (PxU32 k : v) normals[k] = normals[k] + n;
  }
  for (PxU32 i = 0; i < nbVerts; ++i) {
    PxReal length = normals[i].magnitude();
    // Vertices used by no triangle, or only by degenerate ones, keep a zero normal.
    if (length > 0) normals[i] = normals[i] * ((flip ? -1.0f : 1.0f) / length);
  }
  return true;
}

}  // namespace physx
