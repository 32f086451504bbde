#pragma once
// The per-tag switches of a frame's motion, built from the registry's motion level and the tag
// row's detail. The frame step and the frame raster build them, then clear some by the row's
// flags and the asset's disabled targets; the trigger clock, the schedules and the track
// sampling read them.
#include <cstdint>

namespace brisklume {

enum class MotionLevel : std::uint8_t { full = 0, reduced = 1, none = 2 };

// The trigger clock's quantisation: exact, in tenths of a second, or standing still.
inline constexpr std::uint32_t kClockExact = 0;
inline constexpr std::uint32_t kClockQuantised = 1;
inline constexpr std::uint32_t kClockStill = 2;
inline constexpr std::uint32_t kMotionClockSteps = 10;

struct MotionGates {
  std::uint32_t clock_mode = kClockExact;
  std::uint32_t clock_steps = kMotionClockSteps;
  bool no_motion = false;
  bool any_motion = false;  // reduced or none: reactions hold their first frame
  bool palette_animation = true;
  bool plate_animation = true;
  bool letters = true;
  bool particles = true;
  bool walkers = true;
  bool materials = true;
  bool operator==(const MotionGates&) const = default;
};

// A level above 2 counts as none; a detail of 2 or more is low, a negative one full.
MotionGates build_motion_gates(std::uint8_t motion_level, std::int32_t detail);

}  // namespace brisklume
