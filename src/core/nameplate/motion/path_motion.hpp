#pragma once
// The plan of a path layer: where its walkers stand at any layer step, from integers alone.
// Distances are 1/256 pixel along the travel (the route's length L, or 2L for a bounce, out and
// back), time is layer steps. A path with pauses (points that rest, stops) is planned as motion
// segments with rests between them, repeated every `cycle` steps.
//
//   const PathMotion motion = plan_path_motion(path, route, steps_per_loop(loop, layer.step));
//   const WalkerPosition at = walker_position(motion, step, gap, 0, 0);
//   const std::uint8_t heading = route_heading_at(motion, route, at.position / 256);
#include <cstdint>
#include <vector>

#include "nameplate/format/path_layer.hpp"
#include "nameplate/motion/speed_profile.hpp"
#include "nameplate/place/route.hpp"

namespace brisklume {

// A route heading that is none of the four.
inline constexpr std::uint8_t kNoHeading = 255;
// The longest route a plan measures, in pixels.
inline constexpr std::int64_t kMostPathLength = 0xFFFFFFFF;

// Distance from step a to step b (negative when b < a), saturating.
std::int64_t speed_distance(const SpeedProfile& profile, std::int64_t a, std::int64_t b);

// A cyclic profile of exactly two entries; its speed is max(sums[1], 1).
bool constant_speed_profile(const SpeedProfile& profile);
// The constant speed, or 1 for a profile that changes.
std::int64_t constant_speed_or_one(const SpeedProfile& profile);

struct MotionSegment {
  std::int64_t start = 0;     // the step within the pass at which the walker leaves
  std::int64_t duration = 0;  // steps of travel
  std::int64_t from = 0;      // travel positions in pixels
  std::int64_t to = 0;
  bool operator==(const MotionSegment&) const = default;
};

struct PathMotion {
  SpeedProfile profile{};
  std::vector<MotionSegment> segments{};  // empty when the path has no pauses
  bool laps_timing = false;
  std::uint32_t laps = 1;         // at least 1
  std::int64_t cycle = 1;         // with segments: one pass with all its rests
  std::int64_t moving_steps = 0;  // with segments and laps: steps of travel per lap
  std::int64_t length = 0;        // L, pixels
  std::int64_t steps = 1;         // per loop, at least 1
  bool reverse = false;
  PathEnd end = PathEnd::wrap;
  bool operator==(const PathMotion&) const = default;
};

std::int64_t path_travel(const PathMotion& motion);     // L, or 2L for a bounce
std::int64_t path_travel256(const PathMotion& motion);  // the travel in 1/256 pixel

PathMotion plan_path_motion(const PathSpec& path, const Route& route, std::int64_t steps);

struct WalkerPosition {
  std::int64_t lap = 0;
  std::int64_t position = 0;  // 1/256 pixel along the travel
  bool operator==(const WalkerPosition&) const = default;
};

// The position at step t of a walker `distance_offset` behind the lead (`step_offset` steps
// behind on a path with pauses), moved by `gap`. A stopping path starts over every loop.
WalkerPosition walker_position(const PathMotion& motion, std::int64_t t, std::int64_t gap,
                               std::int64_t distance_offset, std::int64_t step_offset);

// The direction of travel at travel position `at` (pixels): a kHeading value, or kNoHeading.
std::uint8_t route_heading_at(const PathMotion& motion, const Route& route, std::int64_t at);

// Right and left swapped, up and down swapped; anything else unchanged.
std::uint8_t opposite_heading(std::uint8_t heading);

}  // namespace brisklume
