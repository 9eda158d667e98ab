#include "julia4d_sampling.h"

#include <algorithm>

namespace {
// The kernel's own cap of the grid's edge.
constexpr int kKernelMaxGrid = 8;
}  // namespace

int julia_samples_per_pixel(int super_sampling, int fast_rendering) {
  if (fast_rendering != 0 || super_sampling < 1) return 1;
  const int grid = std::min(super_sampling, kKernelMaxGrid);
  return grid * grid;
}

bool julia_sampling_fits(int super_sampling, int fast_rendering, int max_iterations) {
  if (max_iterations < 0) return false;
  const long long work =
      static_cast<long long>(julia_samples_per_pixel(super_sampling, fast_rendering)) * max_iterations;
  return work <= kJuliaSampleIterationBudget;
}
