#pragma once
// The lattice hash and the smooth value noise that the Noise, Fbm and Hash nodes draw with. All
// integer arithmetic is unsigned 32-bit and wraps, so any seed, cell or period is defined; the
// generated shaders compute the same numbers.
#include <cstdint>

namespace brisklume {

// A number in [0, 1) for a lattice cell and seed (each taken as unsigned 32-bit).
double lattice_hash(std::int32_t ix, std::int32_t iy, std::int32_t seed);

// Smoothly interpolated lattice hashes at (x, y), in [0, 1). A period above 0 repeats the lattice
// every that many cells along its axis.
double value_noise(double x, double y, std::int32_t period_x, std::int32_t period_y,
                   std::int32_t seed);

// The fractal sum of `octaves` (at least 1) noise layers normalised by their weights: each octave
// doubles the position and the periods (clamped to 32 bits), halves the weight and adds one to
// the seed (wrapping).
double fractal_noise(double x, double y, std::int32_t period_x, std::int32_t period_y,
                     std::int32_t seed, std::int32_t octaves);

}  // namespace brisklume
