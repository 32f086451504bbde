#include "wearer/reaction_envelopes.hpp"

#include <algorithm>
#include <cmath>

#include "util/fault.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// Up to three breakpoints per envelope (the switch and the two points where a ramp saturates)
// plus the end of the integrated span.
constexpr std::size_t kBreakpointCapacity = 3 * kMaxReactionEnvelopes + 2;

float direction(const ReactionEnvelope& envelope) {
  return envelope.on != 0 ? 1.0f : -1.0f;
}

// The level at window time t on the branch after the switch, which happened at window time d.
float level_after_switch(const ReactionEnvelope& envelope, float t, float d) {
  const float f = envelope.fade_seconds;
  if (!(f > 0.0f)) return envelope.on != 0 ? 1.0f : 0.0f;
  return clamp_nan(envelope.switch_level + direction(envelope) * (t - d) / f, 0.0f, 1.0f);
}

// Before the switch the level was moving the other way, from the start level at t = 0.
float level_before_switch(const ReactionEnvelope& envelope, float t) {
  const float f = envelope.fade_seconds;
  if (!(f > 0.0f)) return envelope.on != 0 ? 0.0f : 1.0f;
  return clamp_nan(envelope.start_level - direction(envelope) * t / f, 0.0f, 1.0f);
}

void check_count(const ReactionEnvelopes& envelopes) {
  check(envelopes.count <= kMaxReactionEnvelopes, "too many reaction envelopes");
}

// The area under max(0, m) of a segment of width `width` on which m runs linearly from h to l.
float positive_area(float width, float h, float l) {
  if (h >= 0.0f && l >= 0.0f) return width * (h + l) / 2.0f;
  if (h <= 0.0f && l <= 0.0f) return 0.0f;
  const float o = h > l ? h : l;
  const float n = h > l ? l : h;
  return width * o * o / (o - n) / 2.0f;
}

}  // namespace

float integrate_reaction_envelopes(const ReactionEnvelopes& envelopes, float a, float b) {
  if (!(a > 0.0f) || std::isinf(a) || std::isnan(b)) return 0.0f;
  const float w = std::fmin(a, std::fmax(b, 0.0f));
  check_count(envelopes);
  const std::size_t count = static_cast<std::size_t>(envelopes.count);
  if (count == 0) return w;

  std::array<float, kBreakpointCapacity> breakpoints;
  std::size_t breakpoint_count = 0;
  const auto collect = [&](float value) {
    if (value > 0.0f && value < w) breakpoints[breakpoint_count++] = value;
  };
  for (std::size_t k = 0; k < count; ++k) {
    const ReactionEnvelope& envelope = envelopes.envelopes[k];
    const float d = a - envelope.seconds_since_switch;
    const float f = envelope.fade_seconds;
    const float on = envelope.on != 0 ? 1.0f : 0.0f;
    collect(d);
    if (f > 0.0f) {
      collect(d + f * std::fabs(on - envelope.switch_level));
      collect(f * std::fabs((1.0f - on) - envelope.start_level));
    }
  }
  breakpoints[breakpoint_count++] = w;
  std::sort(breakpoints.begin(),
            breakpoints.begin() + static_cast<std::ptrdiff_t>(breakpoint_count),
            [](float x, float y) { return total_order_less(x, y); });

  float integral = 0.0f;
  float e = 0.0f;
  for (std::size_t i = 0; i < breakpoint_count; ++i) {
    const float end = breakpoints[i];
    if (!(end > e)) continue;
    const float middle = (e + end) / 2.0f;
    float sum_at_start = 0.0f;
    float sum_at_end = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
      const ReactionEnvelope& envelope = envelopes.envelopes[k];
      const float d = a - envelope.seconds_since_switch;
      // The branch is fixed for the whole segment, so that both ends lie on one line.
      const bool after = middle >= d;
      const float level_start =
          after ? level_after_switch(envelope, e, d) : level_before_switch(envelope, e);
      const float level_end =
          after ? level_after_switch(envelope, end, d) : level_before_switch(envelope, end);
      sum_at_start += envelope.weight * level_start;
      sum_at_end += envelope.weight * level_end;
    }
    integral += positive_area(end - e, 1.0f + sum_at_start, 1.0f + sum_at_end);
    e = end;
  }
  return integral;
}

float current_reaction_multiplier(const ReactionEnvelopes& envelopes) {
  check_count(envelopes);
  float sum = 0.0f;
  for (std::size_t k = 0; k < envelopes.count; ++k) {
    const ReactionEnvelope& envelope = envelopes.envelopes[k];
    // At the reference time the window time is a and the switch lies seconds_since_switch back.
    sum += envelope.weight * level_after_switch(envelope, envelope.seconds_since_switch, 0.0f);
  }
  if (std::isnan(sum)) return 0.0f;
  const float multiplier = std::fmax(0.0f, 1.0f + sum);
  return std::isinf(multiplier) ? 1.0f : multiplier;
}

float reaction_tick_multiplier(const ReactionEnvelopes& envelopes, float elapsed) {
  const float current = current_reaction_multiplier(envelopes);
  if (!(elapsed > 0.0f)) return current;
  const float mean = integrate_reaction_envelopes(envelopes, elapsed, elapsed) / elapsed;
  return std::isfinite(mean) ? mean : current;
}

}  // namespace brisklume
