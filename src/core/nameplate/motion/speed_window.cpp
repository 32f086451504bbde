/*
 * Computes how far a speed window has moved a walker from where its base motion alone would put
 * it, and how that gap closes afterwards. While the window runs, the gap is the window's distance
 * less the base's; past a closed window, the displacement left at its end is worked off by the
 * base's own steps. The search for the realigning step uses the same rates as the gap, so the two
 * must change together. The window update relies on that search to delay reopening until the
 * walker is back in place.
 */
#include "nameplate/motion/speed_window.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Infinity marks a window still open; speed_window_of reads it back as not closed.
constexpr float kOpenWindowEnd = std::numeric_limits<float>::infinity();

std::int64_t window_step_length(std::uint16_t layer_step) {
  return std::max<std::int64_t>(layer_step, 1);
}

// Steps of one period of the base profile.
std::int64_t base_period_steps(const PathMotion& base) {
  // The sums have one entry more than there are steps, so {0, v} has a period of 1. An empty list
  // is raised to 1 as well, because walker_gap divides by the result.
  return std::max<std::int64_t>(static_cast<std::int64_t>(base.profile.sums.size()) - 1, 1);
}

std::int64_t base_step_distance(const PathMotion& base, std::int64_t k) {
  return speed_distance(base.profile, k, saturating_add(k, 1));
}

// What a walker behind gains at step k: its own step, or the window's last step less its own
// when that is more.
std::int64_t catch_up_gain(const PathMotion& base, std::int64_t kept, std::int64_t k) {
  const std::int64_t own = base_step_distance(base, k);
  // With a kept step of 5 and an own step of 2 the gain is 3; with a kept step of 3 it is the own
  // step, 2.
  return std::max(own, saturating_sub(kept, own));
}

template <class Gain>
std::int64_t gains_between(std::int64_t from, std::int64_t to, Gain gain) {
  std::int64_t total = 0;
  for (std::int64_t k = from; k < to; ++k) total = saturating_add(total, gain(k));
  return total;
}

// The first step after e at which the gains reach `needed`, skipping whole periods first.
template <class Gain>
WalkerStep step_reaching(const PathMotion& base, std::int64_t e, std::int64_t needed, Gain gain) {
  const std::int64_t period = base_period_steps(base);
  const std::int64_t per_period = gains_between(e, saturating_add(e, period), gain);
  // A period that gains nothing never catches up; dividing by it would trap.
  if (per_period <= 0) return {false, e};
  // The minus 1 leaves the last needed gain to the loop. With 6 per period and 12 needed, one
  // period is skipped and the loop finds the step that completes 12; skipping two would report a
  // step too late.
  const std::int64_t whole = (needed - 1) / per_period;
  std::int64_t total = saturating_mul(whole, per_period);
  const std::int64_t from = saturating_add(e, saturating_mul(whole, period));
  std::int64_t k = from;
  for (; k < saturating_add(from, period); ++k) {
    total = saturating_add(total, gain(k));
    // Gain k is earned in going from step k to k + 1, so the target is met at k + 1.
    if (total >= needed) return {true, k + 1};
  }
  return {false, k};
}

struct SpeedWindowSteps {
  std::int64_t a = 0;  // first step
  std::int64_t e = 0;  // step of the end, not before a
};

SpeedWindowSteps speed_window_step_span(const SpeedWindow& window, std::uint16_t layer_step) {
  const std::int64_t length = window_step_length(layer_step);
  // Both ends round up to whole steps: frames 5 to 10 with step 4 give steps 2 and 3. An end
  // before the start counts as the start.
  return {ceil_div(window.start, length), ceil_div(std::max(window.end, window.start), length)};
}

std::int64_t truncated_frame(float value) {
  return saturate_cast<std::int64_t>(value);
}

StoredSpeedWindow open_window_from(std::int64_t frame) {
  return {static_cast<float>(frame), kOpenWindowEnd};
}

}  // namespace

bool stored_speed_window_valid(const StoredSpeedWindow& stored) {
  // An infinite end passes because it means open; a window whose start equals its end is empty and
  // fails.
  return stored.start < stored.end && std::isfinite(stored.start) && !std::isnan(stored.end);
}

SpeedWindow speed_window_of(const StoredSpeedWindow& stored) {
  return {std::isfinite(stored.end), truncated_frame(stored.end), truncated_frame(stored.start)};
}

Displacement path_displacement(const PathMotion& base, const SpeedProfile& window, std::int64_t a,
                               std::int64_t b) {
  if (a >= b) return {};
  std::int64_t d = saturating_sub(speed_distance(window, a, b), speed_distance(base.profile, a, b));
  if (base.end != PathEnd::stop) {
    const std::int64_t period =
        base.segments.empty() ? path_travel256(base)
                              : saturating_mul(base.cycle, constant_speed_or_one(base.profile));
    if (period > 0) {
      // On a path that does not stop, whole periods do not show, so the shorter way round is
      // taken. With a period of 100, 130 ahead becomes 30 ahead and 70 ahead becomes 30 behind,
      // while exactly 50 stays ahead.
      d = nonnegative_mod(d, period);
      if (d > period - d) d -= period;
    }
  }
  if (d == 0) return {};
  if (d > 0) return {DisplacementKind::ahead, d, 0};
  return {DisplacementKind::behind, saturating_sub(0, d),
          speed_distance(window, saturating_sub(b, 1), b)};
}

WalkerStep find_walker_step(const PathMotion& base, const SpeedProfile& window_profile,
                            const SpeedWindow& window, std::uint16_t layer_step) {
  if (!window.closed) return {false, 0};
  const auto [a, e] = speed_window_step_span(window, layer_step);
  const Displacement displacement = path_displacement(base, window_profile, a, e);
  switch (displacement.kind) {
    case DisplacementKind::none:
      return {true, std::max(a, e)};
    case DisplacementKind::ahead:
      // walker_gap takes off half of the base's distance, so the base must cover twice the
      // displacement: 60 for a walker 30 ahead.
      return step_reaching(base, e, saturating_mul(displacement.distance, 2),
                           [&](std::int64_t k) { return base_step_distance(base, k); });
    case DisplacementKind::behind:
      return step_reaching(base, e, displacement.distance, [&](std::int64_t k) {
        return catch_up_gain(base, displacement.kept, k);
      });
  }
  return {false, e};
}

std::int64_t walker_gap(const PathMotion& base, const SpeedProfile& window_profile,
                        const SpeedWindow& window, std::uint16_t layer_step, std::int64_t t) {
  const auto [a, e] = speed_window_step_span(window, layer_step);
  if (t <= a) return 0;
  // An open window stays in this branch for every later step, as its end is not a real one.
  if (!window.closed || t <= e) {
    return saturating_sub(speed_distance(window_profile, a, t), speed_distance(base.profile, a, t));
  }
  const Displacement displacement = path_displacement(base, window_profile, a, e);
  if (displacement.kind == DisplacementKind::none) return 0;
  if (displacement.kind == DisplacementKind::ahead) {
    // A walker 30 ahead is 18 ahead once the base has covered 25, since 25 halves down to 12; the
    // gap stops at 0.
    return std::max<std::int64_t>(
        displacement.distance - floor_div(speed_distance(base.profile, e, t), 2), 0);
  }
  const auto gain = [&](std::int64_t k) { return catch_up_gain(base, displacement.kept, k); };
  const std::int64_t period = base_period_steps(base);
  // Whole periods are multiplied and only the remainder is summed, so the work grows with the
  // period and not with the time since the window.
  const std::int64_t whole = (t - e) / period;
  const std::int64_t rest_from = saturating_add(e, saturating_mul(whole, period));
  const std::int64_t gains =
      saturating_add(saturating_mul(whole, gains_between(e, saturating_add(e, period), gain)),
                     gains_between(rest_from, t, gain));
  // A walker behind has a negative gap: 30 behind with gains of 12 gives -18, and gains of 35 are
  // capped at 0.
  return std::min<std::int64_t>(saturating_sub(gains, displacement.distance), 0);
}

std::int64_t sum_walker_gaps(std::span<const PathSpeedState> states, bool animate_walkers,
                             std::size_t layer, const PathMotion& base, std::uint16_t layer_step,
                             std::int64_t t) {
  if (!animate_walkers) return 0;
  std::int64_t sum = 0;
  for (const PathSpeedState& state : states) {
    if (state.layer != layer || state.profile == nullptr) continue;
    const SpeedWindow window{state.closed, state.end, state.start};
    sum = saturating_add(sum, walker_gap(base, *state.profile, window, layer_step, t));
  }
  return sum;
}

std::int64_t sum_track_gaps(const TrackGaps& gaps, std::int64_t t) {
  std::int64_t sum = 0;
  for (const SpeedTrackRef& track : gaps.tracks) {
    if (track.window >= gaps.windows.size()) continue;
    const StoredSpeedWindow& stored = gaps.windows[track.window];
    if (!stored_speed_window_valid(stored)) continue;
    // Checked only once a valid window needs it, so gaps without one may leave the base null.
    check(gaps.base != nullptr, "track gaps without a base motion");
    const SpeedProfile& profile = checked_at(gaps.profiles, track.profile).profile;
    sum = saturating_add(
        sum, walker_gap(*gaps.base, profile, speed_window_of(stored), gaps.layer_step, t));
  }
  return sum;
}

void update_speed_window(StoredSpeedWindow& stored, bool playing, std::int64_t b, std::int64_t c,
                         const PathMotion& base, const SpeedProfile& window_profile,
                         std::uint16_t layer_step) {
  const SpeedWindow window = speed_window_of(stored);
  // A stored window that is invalid, or that starts or closes after c, does not fit this moment
  // and is replaced rather than adjusted.
  if (!stored_speed_window_valid(stored) || window.start > c || (window.closed && window.end > c)) {
    stored = playing && b <= c ? open_window_from(b) : StoredSpeedWindow{};
    return;
  }
  const std::int64_t length = window_step_length(layer_step);
  if (!playing) {
    // The clamp keeps the end within the window's start and c. If it lands on the start, the
    // window is empty and the next update replaces it.
    if (!window.closed) stored.end = static_cast<float>(std::clamp(b, window.start, c));
    return;
  }
  // Playing again after a closed window: reopen once the walker has realigned.
  std::int64_t reopen = b;
  SpeedWindow last = window;
  if (window.closed) {
    reopen = std::max(b, window.end);
  } else {
    // The open window already covers this play, so it runs on unchanged.
    if (b <= window.start) return;
    // A later b while the window is open is treated as a new play, with the old window ending at
    // b, or at c if that is earlier.
    last = {true, std::min(b, c), window.start};
  }
  const WalkerStep realigned = find_walker_step(base, window_profile, last, layer_step);
  // Steps turn back into frames here: step 3 with a layer step of 4 is frame 12. If no realigning
  // step is found, the reopening frame stays as it was.
  if (realigned.found) reopen = std::max(reopen, saturating_mul(realigned.step, length));
  if (reopen <= c) {
    stored = open_window_from(reopen);
  } else if (!window.closed) {
    // Realignment is still to come, so the window closes and its gap starts to shrink; later
    // updates then take the closed branch until the reopening frame is reached.
    stored.end = static_cast<float>(last.end);
  }
}

}  // namespace brisklume
