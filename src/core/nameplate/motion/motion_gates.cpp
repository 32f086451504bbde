/*
 * Derives a frame's motion switches from two tests, still and full; a reduced level is neither, so
 * it keeps the palette moving but stops letters and plate animation.
 */
#include "nameplate/motion/motion_gates.hpp"

namespace brisklume {

MotionGates build_motion_gates(std::uint8_t motion_level, std::int32_t detail) {
  const bool still = motion_level >= static_cast<std::uint8_t>(MotionLevel::none);
  const bool full = motion_level == static_cast<std::uint8_t>(MotionLevel::full);
  MotionGates gates;
  // Standing still wins over detail: level 2 with detail 0 gives kClockStill.
  gates.clock_mode = still ? kClockStill : detail >= 2 ? kClockQuantised : kClockExact;
  gates.clock_steps = kMotionClockSteps;
  gates.no_motion = still;
  gates.any_motion = !full;
  gates.palette_animation = !still;
  gates.plate_animation = full;
  gates.letters = full;
  gates.particles = full && detail == 0;
  gates.walkers = full && detail == 0;
  gates.materials = !still && detail < 2;
  return gates;
}

}  // namespace brisklume
