// Deterministic procedural noise: integer hashing and plain arithmetic only,
// so the generated pictures are the same bytes on every machine (no libm
// transcendental functions, whose last bits differ between C libraries).
#pragma once

#include <cstdint>

#include "image.h"

std::uint32_t hash32(std::uint32_t x, std::uint32_t y, std::uint32_t seed);
double hashUnit(std::uint32_t x, std::uint32_t y, std::uint32_t seed);  // 0..1

// Value noise that tiles with the given period (in lattice cells).
double valueNoise(double x, double y, int period, std::uint32_t seed);

// Fractal sum of value noise over `octaves`, normalised to 0..1; the base
// period is in lattice cells across the picture, doubled per octave.
double fbm(double u, double v, int base_period, int octaves, double gain, std::uint32_t seed);

// A tiling fBm height field of the given size.
Field fbmField(int width, int height, int base_period, int octaves, double gain, std::uint32_t seed);

// Cellular (Worley-like) distance to the nearest jittered point, 0..~1.
double cellular(double u, double v, int period, std::uint32_t seed);

// Normalises a field to span 0..1.
void normalise(Field& field);
