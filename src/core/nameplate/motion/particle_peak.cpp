/*
 * Bounds the particles of one emitter that can be alive together. emitter_peak_particles adds the
 * separate peaks of the steady rate, the loop bursts, the schedules and the one-shots, all
 * measured against the longest lifetime. The peaks need not fall on the same frame, so the sum is
 * an upper bound and not an exact count. Products and the final sums saturate instead of wrapping.
 */
#include "nameplate/motion/particle_peak.hpp"

#include <algorithm>
#include <limits>

#include "util/saturate.hpp"

namespace brisklume {

namespace {

std::uint64_t peak_times(std::uint64_t count, std::int64_t repeats) {
  // A negative repeat count becomes 0 before the cast, which would otherwise turn it into a huge
  // unsigned number.
  return saturating_mul(count, static_cast<std::uint64_t>(std::max<std::int64_t>(repeats, 0)));
}

std::uint64_t peak_steady(const EmitterLayer& emitter, std::int64_t longest) {
  if (!emitter.has_rate) return 0;
  const std::int64_t every = std::max<std::int64_t>(emitter.every, 1);
  // A slot matters for its lifetime plus its latest delay: count 3, longest 20, jitter 5 and every
  // 10 give 25 / 10 rounded up, 3 slots and 9 particles.
  return peak_times(emitter.count, ceil_div(longest + emitter.jitter, every));
}

std::uint64_t peak_loop(const std::vector<BurstItem>& loop, std::uint16_t loop_frames,
                        std::int64_t longest) {
  if (loop.empty()) return 0;
  const std::int64_t frames = std::max<std::int64_t>(loop_frames, 1);
  std::uint64_t most = 0;
  // The load repeats with the loop, so trying the offsets of one loop covers all frames.
  for (std::int64_t offset = 0; offset < frames; ++offset) {
    most = std::max(most, periodic_burst_load(loop, frames, longest, offset));
  }
  return most;
}

std::uint64_t peak_schedule(const ScheduleBursts& schedule, std::int64_t longest) {
  std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
  std::int64_t highest = std::numeric_limits<std::int64_t>::min();
  std::uint64_t widest = 0;
  for (const std::vector<BurstItem>& alternative : schedule.alternatives) {
    std::uint64_t total = 0;
    for (const BurstItem& item : alternative) {
      lowest = std::min<std::int64_t>(lowest, item.frame);
      highest = std::max<std::int64_t>(highest, item.frame);
      total += item.count;
    }
    widest = std::max(widest, total);
  }
  // Without a single item the limits keep their start values, lowest above highest.
  if (lowest > highest) return 0;
  const std::int64_t window = std::max<std::int64_t>(schedule.window, 1);
  // Counts the windows whose bursts can overlap, each at the widest alternative: frames 4 to 14,
  // jitter 10, longest 30 and window 20 give 50 / 20, so 3 windows.
  return peak_times(widest, ceil_div(highest - lowest + schedule.jitter + longest, window));
}

std::uint64_t peak_one_shot(const OneShotBursts& group, std::int64_t longest) {
  std::vector<BurstItem> items = group.items;
  std::stable_sort(items.begin(), items.end(),
                   [](const BurstItem& a, const BurstItem& b) { return a.frame < b.frame; });
  std::uint64_t most = 0;
  for (std::size_t start = 0; start < items.size(); ++start) {
    std::uint64_t sum = 0;
    for (std::size_t i = start; i < items.size(); ++i) {
      // The sort makes this stop valid: later items are at least as far away. A gap equal to
      // longest no longer overlaps.
      if (std::int64_t{items[i].frame} - items[start].frame >= longest) break;
      sum += items[i].count;
    }
    most = std::max(most, sum);
  }
  return saturating_mul(most, std::uint64_t{group.multiplicity});
}

}  // namespace

std::uint64_t periodic_burst_load(const std::vector<BurstItem>& loop, std::int64_t loop_frames,
                                  std::int64_t longest, std::int64_t offset) {
  const std::int64_t frames = std::max<std::int64_t>(loop_frames, 1);
  std::uint64_t load = 0;
  for (const BurstItem& item : loop) {
    const std::int64_t since = offset - item.frame;
    // Counts the firings with an age from 0 to longest - 1. Frame 5 in a loop of 20, longest 50,
    // offset 10: 0 - (-3) = 3, with ages 5, 25 and 45.
    const std::int64_t fired = floor_div(since, frames) - floor_div(since - longest, frames);
    load = saturating_add(load, peak_times(item.count, fired));
  }
  return load;
}

std::uint32_t emitter_peak_particles(const EmitterLayer& emitter, std::uint16_t loop_frames,
                                     const BurstPlan& plan) {
  const std::int64_t longest = std::max<std::int64_t>(emitter.lifetime_max, 1);
  std::uint64_t total =
      saturating_add(peak_steady(emitter, longest), peak_loop(plan.loop, loop_frames, longest));
  for (const ScheduleBursts& schedule : plan.schedules) {
    total = saturating_add(total, peak_schedule(schedule, longest));
  }
  for (const OneShotBursts& group : plan.one_shots) {
    total = saturating_add(total, peak_one_shot(group, longest));
  }
  return saturate_cast<std::uint32_t>(total);
}

}  // namespace brisklume
