/*
 * Builds the grid by counting sort: points are counted per bucket, the counts become start
 * offsets, then each point's index and its cell are placed in its bucket's range.
 */
#include "px_neighbour_grid.h"

namespace physx {
namespace layer {

void NeighbourGrid::build(const std::vector<PxVec3>& points, PxReal cellSize) {
  m_inverse = 1 / cellSize;
  PxU32 n = PxU32(points.size());
  // A power of two of at least 64 and 2n, so masking the hash picks the bucket: 100 points give
  // 256 buckets and a mask of 255.
  PxU32 buckets = 64;
  while (buckets < 2 * n) buckets <<= 1;
  m_mask = buckets - 1;
  m_start.assign(buckets + 1, 0);
  std::vector<PxU32> bucket_of(n);
  for (PxU32 i = 0; i < n; ++i) {
    bucket_of[i] = bucketOf(cellOf(points[i]));
    ++m_start[bucket_of[i] + 1];
  }
  for (PxU32 b = 0; b < buckets; ++b) m_start[b + 1] += m_start[b];
  m_sorted.resize(n);
  m_cells.resize(n);
  std::vector<PxU32> next(m_start.begin(), m_start.end() - 1);
  for (PxU32 i = 0; i < n; ++i) {
    PxU32 slot = next[bucket_of[i]]++;
    m_sorted[slot] = i;
    m_cells[slot] = cellOf(points[i]);
  }
}

}  // namespace layer
}  // namespace physx
