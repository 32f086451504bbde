#pragma once
// Speed tracks sampled into cumulative distances, the form every path walker computation reads:
// sums[k] is the distance covered by the first k sampled steps. A cyclic profile repeats over the
// loop; a start-based one (a one-shot's) covers the steps from its start to its last key and holds
// `before` and `after` outside them. Program keys count as speed 0.
//
//   SpeedProfile loop = sample_track(*track.speed, loop_frames / step, step);
//   SpeedProfile shot = eval_track_keys(*track.speed, step, start_frame);
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/animation_source.hpp"

namespace brisklume {

// Layer indices a speed source can name.
inline constexpr std::size_t kSpeedLayerLimit = 256;
// The most steps a cyclic profile samples: a loop of 16-bit frames has no more.
inline constexpr std::uint32_t kMostSpeedSteps = 65535;

struct SpeedProfile {
  std::vector<std::int64_t> sums{};  // sums[0] = 0, sums[k + 1] = sums[k] + speed of step k
  std::uint64_t start = 0;           // the first step index covered
  std::int64_t before = 0;           // the speed before the first sampled step
  std::int64_t after = 0;            // the speed after the last
  bool cyclic = false;
  bool operator==(const SpeedProfile&) const = default;
};

// The speeds at frames min(k * max(step, 1), 2^31 - 1) for k = 0 .. n - 1, from step 0, with n
// taken into 1..kMostSpeedSteps; when all are the same speed v, the constant profile sums [0, v]
// with before = after = v.
SpeedProfile sample_track(std::span<const TrackKey> keys, std::uint32_t n, std::uint16_t step);

// From a start frame c: steps s0 = ceil(c / e) to max(s0, floor((c + last key frame) / e)), each
// the speed at frame s * e - c, where e = max(step, 1); `before` is the speed a step before s0,
// `after` the speed at the last key's frame.
SpeedProfile eval_track_keys(std::span<const TrackKey> keys, std::uint16_t step,
                             std::int64_t start_frame);

// The profile of the speed channel of the source's first track aimed at the layer: start-based
// from `start_frame` when `start_based`, else cyclic over the bundle's loop in layer steps. None
// when there is no such track or it has no speed channel, or the source or layer does not exist.
std::optional<SpeedProfile> source_speed_profile(const NameplateBundle& bundle,
                                                 const AnimationSource& source, std::size_t layer,
                                                 bool start_based, std::int64_t start_frame);

}  // namespace brisklume
