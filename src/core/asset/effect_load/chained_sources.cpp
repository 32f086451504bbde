/*
 * Counts how often the selected entry is started by an animation's timeline within a window. The
 * constructor keeps loop-delay bounds for the animations that fire something, and select_entry
 * then sets the entry and windows that the counting methods read, so it has to run before them.
 * Those methods differ in the window and delay they choose, and most of them end in times, which
 * shares results between entries of one fire group.
 */
#include "asset/effect_load/chained_sources.hpp"

#include <algorithm>
#include <bit>

#include "molang/interval.hpp"
#include "util/float_math.hpp"

namespace brisklume {

ChainedSources::ChainedSources(const EffectNameIndex& names, std::span<const Animation> animations)
    : animations_(animations), fires_(names, animations) {
  // Only an animation that fires something ever counts a start, so only those need their delays.
  const NullQueryHost no_ranges;
  for (std::size_t a = 0; a < animations.size(); ++a) {
    // Skipped animations get no slot, so delays_ is indexed by the position fires_.firing returns
    // and not by the animation index.
    if (!fires_.fires_anything(a)) continue;
    const std::optional<Interval> range =
        plain_expression_interval(no_ranges, animations[a].loop_delay);
    // A range of -1 to 2 gives lower 0 and upper 2. Without a static range the lower bound is 0
    // and the upper one stays empty.
    delays_.push_back(range ? LoopDelayBounds{nan_max(range->lo, 0.0), nan_max(range->hi, 0.0)}
                            : LoopDelayBounds{});
  }
}

void ChainedSources::select_entry(std::size_t entry, const EntryWindows& windows) {
  fires_.select_entry(entry);
  windows_ = windows;
}

std::uint64_t ChainedSources::times(std::uint32_t animation, double window, bool may_loop,
                                    double delay) {
  const AnimationEntryFires fired = fires(animation);
  if (fired.group == kNoFireGroup || fired.fires.size() < kSharedTimesFires) {
    return effect_times_in_state(fired.fires, animations_[animation], window, may_loop, delay);
  }
  // The key leaves the entry out, which works because entries of one group share the same fires.
  // The 0 is a placeholder that is filled in when the key is new.
  const auto [found, added] =
      group_times_.try_emplace({animation, fired.group, std::bit_cast<std::uint64_t>(window),
                                may_loop, std::bit_cast<std::uint64_t>(delay)},
                               0);
  if (added) {
    found->second =
        effect_times_in_state(fired.fires, animations_[animation], window, may_loop, delay);
  }
  return found->second;
}

// Without fires an animation starts nothing, whatever its delays: each count below is 0 then.
std::uint64_t ChainedSources::times_upper(std::uint32_t animation, double window) {
  const std::optional<std::size_t> firing = fires_.firing(animation);
  if (!firing) return 0;
  const std::optional<double> upper = delays_[*firing].upper;
  // Without an upper bound the delay could be endless, so the animation is counted without
  // looping.
  return times(animation, window, upper.has_value(), upper.value_or(0.0));
}

std::uint64_t ChainedSources::chained(std::uint32_t animation) {
  const std::optional<std::size_t> firing = fires_.firing(animation);
  if (!firing) return 0;
  // The shortest possible delay gives the most loops, so this count leans high where times_upper
  // leans low.
  return times(animation, windows_.scaled_window, true, delays_[*firing].lower);
}

std::uint64_t ChainedSources::events_in_window(std::uint32_t animation) {
  const std::optional<std::size_t> firing = fires_.firing(animation);
  if (!firing) return 0;
  const auto count = static_cast<std::uint64_t>(fires(animation).fires.size());
  return guarded_fire_starts(count, animations_[animation], delays_[*firing].lower,
                             windows_.window);
}

std::uint64_t clip_runs(ChainedSources& chained, std::span<const std::uint64_t> clips) {
  std::uint64_t best = 0;
  for (const std::uint64_t clip : clips) {
    // Checking before the cast matters: a 64-bit index of 2^32 would otherwise wrap to animation
    // 0.
    if (!chained.valid(clip)) continue;
    best = std::max(
        best, chained.times_upper(static_cast<std::uint32_t>(clip), chained.windows().window));
  }
  return best;
}

std::uint64_t clip_starts(ChainedSources& chained, std::span<const std::uint64_t> clips) {
  std::uint64_t best = 0;
  for (const std::uint64_t clip : clips) {
    if (chained.valid(clip))
      best = std::max(best, chained.chained(static_cast<std::uint32_t>(clip)));
  }
  return best;
}

}  // namespace brisklume
