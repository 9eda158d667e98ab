// Points sorted into a hashed grid of cubic cells, so that the points
// within one cell size of a place are found by looking in 27 cells.
#pragma once

#include "px_math.h"

#include <cmath>
#include <vector>

namespace physx {
namespace layer {

class NeighbourGrid {
 public:
  void build(const std::vector<PxVec3>& points, PxReal cellSize);
  // f(j) for every point j in the cells around p (p's own included);
  // the caller checks the distance.
  template <class F>
  void forEachNear(const PxVec3& p, const F& f) const {
    Cell centre = cellOf(p);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          Cell cell{centre.x + dx, centre.y + dy, centre.z + dz};
          PxU32 bucket = bucketOf(cell);
          for (PxU32 k = m_start[bucket]; k < m_start[bucket + 1]; ++k) {
            const Cell& other = m_cells[k];
            if (other.x == cell.x && other.y == cell.y && other.z == cell.z) f(m_sorted[k]);
          }
        }
  }

 private:
  struct Cell {
    PxI32 x, y, z;
  };
  Cell cellOf(const PxVec3& p) const {
    return Cell{cellCoordinate(p.x * m_inverse), cellCoordinate(p.y * m_inverse), cellCoordinate(p.z * m_inverse)};
  }
  // NOTE: a particle may stand wherever a float reaches, past the int
  // range; its cell is held well inside it (and on its own side of 0), so
  // that the cells around it are numbers too.
  static PxI32 cellCoordinate(PxReal scaled) {
    const PxReal limit = PxReal(kFarthestCell);
    const PxReal cell = std::floor(scaled);
    if (!(cell > -limit)) return -kFarthestCell;
    return cell < limit ? PxI32(cell) : kFarthestCell;
  }
  static constexpr PxI32 kFarthestCell = 1 << 30;
  PxU32 bucketOf(const Cell& c) const {
    return (PxU32(c.x) * 73856093u ^ PxU32(c.y) * 19349663u ^ PxU32(c.z) * 83492791u) & m_mask;
  }

  PxReal m_inverse = 1;
  PxU32 m_mask = 0;
  std::vector<PxU32> m_start;   // per bucket, into m_sorted; one past the end last
  std::vector<PxU32> m_sorted;  // point indices by bucket
  std::vector<Cell> m_cells;    // the cell of each m_sorted entry
};

}  // namespace layer
}  // namespace physx
