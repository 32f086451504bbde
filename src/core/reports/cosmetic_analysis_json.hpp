#pragma once
// What one loaded bundle costs a host, measured against the limits the constants report
// publishes: capabilities used, quads, bones, spring bones, worst-case live particles, trail
// points, per-wearer record bytes and texture memory.
//
//   const std::string text = write_cosmetic_analysis_json(*asset.bundle);
//   // {"requires":[...],"quads":120,"bones":7,"spring_bones":0,"live_particles":28,...}
//
// The writer itself raises no error; counts that do not fit 32 bits are clamped, except the
// spring bones and trail points, which wrap.
#include <span>
#include <string>

#include "asset/cosmetic_bundle.hpp"
#include "asset/sections/budgets.hpp"

namespace brisklume {

// The particles the loads can have alive at once, summed in list order; infinite when a steady
// rate over a positive lifetime is.
double worst_live_particles(std::span<const EmitterParticleLoad> loads);

std::string write_cosmetic_analysis_json(const CosmeticBundle& bundle);

}  // namespace brisklume
