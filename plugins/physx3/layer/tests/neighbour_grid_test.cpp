/*
 * Checks that the layer's neighbour grid keeps points with extreme coordinates in separate cells
 * instead of letting them wrap or clamp into a shared one. For each pair it builds a grid with
 * cells of 0.1 over the two points and records which indices forEachNear visits around the first.
 */
#include "px_neighbour_grid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

using physx::PxU32;
using physx::PxVec3;

namespace {

// The rows at ±3e9 give 3e10 cells, also past a 32-bit int, while identical far points, even near
// the float limit, must still share a cell.
struct NearRow {
  PxVec3 a, b;
  bool near;  // b among the points looked at around a
};

// Cells of 0.1: 1e30 is 1e31 cells out, far past the int range.
const NearRow kRows[] = {
    {{0, 0, 0}, {0.05f, 0, 0}, true},
    {{0, 0, 0}, {0.15f, 0.15f, -0.05f}, true},
    {{0, 0, 0}, {1, 0, 0}, false},
    {{1e30f, 0, 0}, {-1e30f, 0, 0}, false},
    {{0, -1e30f, 0}, {0, 1e30f, 0}, false},
    {{0, 0, 3e9f}, {0, 0, -3e9f}, false},
    {{-1e30f, 2, 2}, {-1e30f, 2, 2}, true},
    {{3e38f, 3e38f, 3e38f}, {3e38f, 3e38f, 3e38f}, true},
};

}  // namespace

TEST(NeighbourGrid, FarPointsStayInCellsOnTheirOwnSide) {
  for (const NearRow& row : kRows) {
    SCOPED_TRACE(testing::Message() << "(" << row.a.x << ", " << row.a.y << ", " << row.a.z << ") and ("
                                    << row.b.x << ", " << row.b.y << ", " << row.b.z << ")");
    physx::layer::NeighbourGrid grid;
    // Index 0 is a and index 1 is b, in the order given to build.
    grid.build({row.a, row.b}, 0.1f);
    std::vector<PxU32> seen;
    grid.forEachNear(row.a, [&](PxU32 j) { seen.push_back(j); });
    // The lookup always reports a itself; b is reported only in rows marked near, so there are 2
    // visits or 1.
    EXPECT_EQ(seen.size(), row.near ? 2u : 1u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 0u), seen.end()) << "a point is near itself";
  }
}
