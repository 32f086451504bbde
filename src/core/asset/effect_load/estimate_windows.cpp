#include "asset/effect_load/estimate_windows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_reference.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Windows are half open and a millisecond short, so that a fire exactly one window later starts
// a new window.
constexpr double kWindowMargin = 0.001;
// The engine lets one trigger through per guard window; a looping timeline's window stays
// kLoopGuardMargin shorter than its period, and two fires with one guard sub within
// kSameStartSeconds are one start (effects/effect_timing.hpp).
constexpr double kGuardWindowSeconds = kTriggerGuardSeconds;
// The walk over the loops of a final state looks this many of the longest periods ahead, and
// no further than this many expected fires.
constexpr double kWalkPeriods = 64.0;
constexpr double kWalkFires = 8192.0;
// Window sums of one looping count beyond this many segments are taken as the largest count:
// only fires spread over very many periods get there.
constexpr std::uint64_t kMaxLoopSegments = std::uint64_t{1} << 20;

// ceil(value) clamped to [low, high]; NaN gives low.
std::uint64_t clamped_ceil(double value, std::uint64_t low, std::uint64_t high) {
  const double up = std::ceil(value);
  if (!(up >= static_cast<double>(low))) return low;
  if (up >= static_cast<double>(high)) return high;
  return static_cast<std::uint64_t>(up);
}

// The finite fire times, in event order (which is time order).
std::vector<double> finite_times(std::span<const EntryFire> fires) {
  std::vector<double> times;
  times.reserve(fires.size());
  for (const EntryFire& fire : fires) {
    if (std::isfinite(fire.time)) times.push_back(fire.time);
  }
  return times;
}

// The most of `times` (ascending) that lie in one window [t, t + span) starting at one of them.
std::uint64_t largest_window(std::span<const double> times, double span) {
  std::uint64_t best = 0;
  for (const double start : times) {
    const auto first = std::lower_bound(times.begin(), times.end(), start);
    const auto end = std::lower_bound(first, times.end(), start + span);
    best = std::max<std::uint64_t>(best, static_cast<std::uint64_t>(end - first));
  }
  return best;
}

// The repeats o + kP (k >= 0) of every fire time o that land in [start, start + span), capped
// at kMaxWindowCount. Both repeat bounds fall as o grows, so the times are summed in runs of
// equal bounds, each found by a binary search.
std::uint64_t looping_window(std::span<const double> times, double start, double span,
                             double period, std::uint64_t& segments) {
  const auto upper = [&](double o) { return std::ceil((start + span - o) / period); };
  const auto lower = [&](double o) { return nan_max(std::ceil((start - o) / period), 0.0); };
  std::uint64_t sum = 0;
  std::size_t i = 0;
  while (i < times.size() && sum < kMaxWindowCount) {
    if (++segments > kMaxLoopSegments) return kMaxWindowCount;
    const double high = upper(times[i]);
    const double low = lower(times[i]);
    const auto run_end =
        std::partition_point(times.begin() + static_cast<std::ptrdiff_t>(i) + 1, times.end(),
                             [&](double o) { return upper(o) == high && lower(o) == low; });
    const auto run = static_cast<std::uint64_t>(run_end - times.begin()) - i;
    const std::uint64_t repeats = clamped_ceil(high - low, 0, kMaxWindowCount);
    sum = std::min(saturating_add(sum, saturating_mul(run, repeats)), kMaxWindowCount);
    i = static_cast<std::size_t>(run_end - times.begin());
  }
  return sum;
}

// The loops of a final state repeated up to the walk's horizon, as (time, guard sub) pairs.
std::vector<std::pair<double, std::uint32_t>> walked_fires(
    std::span<const WalkedAnimation* const> kept, double window) {
  double longest = 0.0;
  double fires_per_second = 0.0;
  for (const WalkedAnimation* animation : kept) {
    longest = std::max(longest, animation->period);
    fires_per_second += static_cast<double>(animation->fires.size()) / animation->period;
  }
  const double horizon =
      nan_min(nan_max(2.0 * window, kWalkPeriods * longest), kWalkFires / fires_per_second);

  std::vector<std::pair<double, std::uint32_t>> fired;
  for (const WalkedAnimation* animation : kept) {
    const std::uint64_t repeats =
        clamped_ceil((horizon - animation->start_delay) / animation->period, 1,
                     static_cast<std::uint64_t>(kWalkFires) + 1);
    for (std::uint64_t k = 0; k < repeats; ++k) {
      const double base = animation->start_delay + static_cast<double>(k) * animation->period;
      for (const EntryFire& fire : animation->fires) {
        const double time = base + static_cast<double>(fire.time);
        if (std::isfinite(time)) fired.emplace_back(time, fire.position);
      }
    }
  }
  return fired;
}

// The start times of `fired`, ascending: a fire with the same guard sub as a kept one within
// kSameStartSeconds is the same start.
std::vector<double> distinct_starts(std::vector<std::pair<double, std::uint32_t>> fired) {
  std::sort(fired.begin(), fired.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second < b.second;
    return a.first < b.first;
  });
  std::vector<double> starts;
  for (std::size_t i = 0; i < fired.size();) {
    std::size_t j = i;
    double last = fired[i].first;
    starts.push_back(last);
    for (++j; j < fired.size() && fired[j].second == fired[i].second; ++j) {
      if (fired[j].first - last <= kSameStartSeconds) continue;
      last = fired[j].first;
      starts.push_back(last);
    }
    i = j;
  }
  std::sort(starts.begin(), starts.end());
  return starts;
}

}  // namespace

double reaction_speed(std::span<const CosmeticReaction> reactions) {
  double speed = 1.0;
  for (const CosmeticReaction& reaction : reactions) {
    if (reaction.on == kReactionWhile && reaction.speed) {
      speed += nan_max(static_cast<double>(*reaction.speed) - 1.0, 0.0);
    }
  }
  return speed;
}

EntryWindows entry_windows(const EffectSet& set, std::size_t entry, double speed) {
  const EffectEntry& fired = set.emitters[entry];
  double lifetime = 0.0;
  if (fired.has_particle == 1 && fired.particle < set.particles.size()) {
    lifetime = nan_max(static_cast<double>(set.particles[fired.particle].lifetime_bound), 0.0);
  }
  double window = lifetime;
  if (fired.spawn_mode == SpawnMode::steady &&
      std::holds_alternative<EmitterLifetimeOnce>(fired.lifetime)) {
    window += nan_max(
        static_cast<double>(std::get<EmitterLifetimeOnce>(fired.lifetime).active_time), 0.0);
  }
  return {window, speed * window, window_steps(window, kGuardWindowSeconds)};
}

std::uint64_t window_steps(double window, double step) {
  return clamped_ceil((window - kWindowMargin) / step, 1, kMaxWindowCount);
}

std::uint64_t guarded_fire_starts(std::uint64_t fires, const Animation& animation,
                                  double loop_delay, double window) {
  if (fires == 0) return 0;
  double guard = kGuardWindowSeconds;
  if (animation.loop == LoopMode::kLoop) {
    guard = nan_min(static_cast<double>(animation.animation_length) + loop_delay - kLoopGuardMargin,
                    kGuardWindowSeconds);
  }
  if (!(guard > 0.0)) return saturating_mul(fires, kMaxWindowCount);
  return saturating_mul(fires, window_steps(window, guard));
}

std::uint64_t effect_times_in_state(std::span<const EntryFire> fires, const Animation& animation,
                                    double window, bool may_loop, double loop_delay) {
  if (fires.empty()) return 0;
  const double period = loop_delay + static_cast<double>(animation.animation_length);
  const bool looping =
      animation.loop == LoopMode::kLoop && may_loop && std::isfinite(period) && period > 0.0;
  double span = window - kWindowMargin;
  if (std::isnan(span)) span = -kWindowMargin;
  // Fires at infinite times never share a window with another fire; they still make the entry
  // one that the animation fires.
  const std::vector<double> times = finite_times(fires);
  std::uint64_t best = 0;
  if (!looping) {
    best = largest_window(times, span);
  } else {
    std::uint64_t segments = 0;
    for (const double start : times) {
      best = std::max(best, looping_window(times, start, span, period, segments));
      if (best >= kMaxWindowCount) break;
    }
  }
  return std::clamp<std::uint64_t>(best, 1, kMaxWindowCount);
}

std::uint64_t walk_state_graph(std::span<const WalkedAnimation> animations, double window) {
  // An animation without a positive period repeats without end at one moment; it has no rhythm
  // to walk, so it is left out rather than divided by.
  std::vector<const WalkedAnimation*> kept;
  for (const WalkedAnimation& animation : animations) {
    if (!animation.fires.empty() && std::isfinite(animation.period) && animation.period > 0.0 &&
        std::isfinite(animation.start_delay)) {
      kept.push_back(&animation);
    }
  }
  if (kept.size() < 2) return 0;
  const std::vector<double> starts = distinct_starts(walked_fires(kept, window));
  return std::min(largest_window(starts, window - kWindowMargin), kMaxWindowCount);
}

}  // namespace brisklume
