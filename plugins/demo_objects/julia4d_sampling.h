// How much work the render settings may give one pixel of a Julia4D frame.
//
// The kernel bounds its loops by its own constants (a supersampling grid of
// at most 8 x 8, 512 march steps a ray) except for the iterations of each
// distance estimate, which only an escaping orbit ends early. An orbit that
// never escapes (inside a set with an interior, or from a non-finite point)
// runs every iteration, and a ray can meet such points at all of its
// steps, so a frame's worst time grows with samples x iterations: with the
// camera inside a set or a NaN mu, 64 x 64 and 1 x 4096 took seconds at
// 64 x 48 and a negative count (4.29 billion as the kernel's unsigned
// count) never ended. The budget keeps that worst case of a small frame
// within seconds; the default 10 iterations stay allowed at every grid.
#pragma once

// Samples a pixel times iterations an estimate, at most.
constexpr int kJuliaSampleIterationBudget = 1024;

// The samples the kernel takes for one pixel: one with fast rendering on or
// a grid size below 1, else the grid size (at most 8) squared.
int julia_samples_per_pixel(int super_sampling, int fast_rendering);

// Whether a frame with these settings stays within the budget; a negative
// iteration count never does.
bool julia_sampling_fits(int super_sampling, int fast_rendering, int max_iterations);
