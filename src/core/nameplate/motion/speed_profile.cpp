/*
 * Samples a speed track once per layer step and keeps running sums, so the distance between two
 * sampled steps is the difference of two entries. Cyclic profiles sample from frame 0, while
 * start-based ones sample the layer's step grid shifted by a start frame. The sums saturate, so
 * extreme speeds stop at the 64-bit limits instead of wrapping.
 */
#include "nameplate/motion/speed_profile.hpp"

#include <algorithm>
#include <limits>

#include "nameplate/motion/key_value.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

std::int64_t speed_at_frame(std::span<const TrackKey> keys, std::int64_t frame) {
  // Programs read as 0 here, so a profile depends on the keys and the steps alone and can be
  // reused across frames.
  NoProgramValues no_programs;
  return key_value_at(keys, saturate_cast<std::int32_t>(frame), no_programs, ChannelType::count);
}

std::int64_t speed_step_length(std::uint16_t step) {
  // A step of 0 counts as 1, which keeps the divisions by the length defined.
  return std::max<std::int64_t>(step, 1);
}

}  // namespace

SpeedProfile sample_track(std::span<const TrackKey> keys, std::uint32_t n, std::uint16_t step) {
  const std::int64_t length = speed_step_length(step);
  const std::uint32_t count = std::clamp<std::uint32_t>(n, 1, kMostSpeedSteps);
  SpeedProfile profile;
  profile.cyclic = true;
  profile.sums.reserve(std::size_t{count} + 1);
  profile.sums.push_back(0);
  const std::int64_t first = speed_at_frame(keys, 0);
  bool constant = true;
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::int64_t speed = speed_at_frame(keys, saturating_mul(std::int64_t{k}, length));
    constant = constant && speed == first;
    profile.sums.push_back(saturating_add(profile.sums.back(), speed));
  }
  if (constant) {
    // Speeds 3, 3, 3 become sums {0, 3} instead of {0, 3, 6, 9}, so the profile's period shrinks
    // to one step.
    profile.sums = {0, first};
    profile.before = profile.after = first;
  }
  return profile;
}

SpeedProfile eval_track_keys(std::span<const TrackKey> keys, std::uint16_t step,
                             std::int64_t start_frame) {
  const std::int64_t length = speed_step_length(step);
  const std::int64_t last_key = keys.empty() ? 0 : keys.back().frame;
  // With step 4, start 10 and a last key at frame 9, the steps are 3 and 4, sampled at track
  // frames 2 and 6. The max below keeps at least one step, even without keys.
  const std::int64_t first_step = ceil_div(start_frame, length);
  const std::int64_t last_step =
      std::max(first_step, floor_div(saturating_add(start_frame, last_key), length));
  SpeedProfile profile;
  profile.sums.reserve(static_cast<std::size_t>(last_step - first_step) + 2);
  profile.sums.push_back(0);
  for (std::int64_t s = first_step; s <= last_step; ++s) {
    const std::int64_t frame = saturating_sub(saturating_mul(s, length), start_frame);
    profile.sums.push_back(saturating_add(profile.sums.back(), speed_at_frame(keys, frame)));
  }
  profile.start = saturate_cast<std::uint64_t>(first_step);
  profile.before = speed_at_frame(
      keys, saturating_sub(saturating_mul(saturating_sub(first_step, 1), length), start_frame));
  // Read at the last key itself, which may lie between steps: frame 9 in the example above, not 6.
  profile.after = speed_at_frame(keys, last_key);
  return profile;
}

std::optional<SpeedProfile> source_speed_profile(const NameplateBundle& bundle,
                                                 const AnimationSource& source, std::size_t layer,
                                                 bool start_based, std::int64_t start_frame) {
  if (layer >= kSpeedLayerLimit || layer >= bundle.layers.size()) return std::nullopt;
  const NameplateAnimation* animation = source_animation(bundle.animations, source);
  if (animation == nullptr) return std::nullopt;
  // Only the first track aimed at the layer counts; if it has no speed, later ones are not tried.
  const auto aimed = std::find_if(
      animation->tracks.begin(), animation->tracks.end(), [layer](const TargetTrack& track) {
        return track.target_kind == TrackTargetKind::layer && track.target_index == layer;
      });
  if (aimed == animation->tracks.end() || !aimed->speed) return std::nullopt;
  const std::uint16_t step = bundle.layers[layer].step;
  if (start_based) return eval_track_keys(*aimed->speed, step, start_frame);
  return sample_track(*aimed->speed, bundle.loop_frames / std::max<std::uint16_t>(step, 1), step);
}

}  // namespace brisklume
