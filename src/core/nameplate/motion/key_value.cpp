/*
 * Finds the keys around a frame, turns their values into integers and interpolates in exact
 * integer arithmetic. key_value_at switches on the channel type once and hands over to a template
 * that scans and reads the keys. Linear stretches of up to 65535 frames take a 64-bit path; longer
 * or eased ones are computed in 128 bits by eased_key_value. Both paths round and saturate alike,
 * so the choice affects cost and not the result.
 */
#include "nameplate/motion/key_value.hpp"

#include <algorithm>
#include <limits>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

using KeyWide = __int128;
constexpr std::int32_t kLongestKeyStretch = 65535;

// floor(numerator / denominator) for a positive denominator.
KeyWide key_floor_div(KeyWide numerator, KeyWide denominator) {
  const KeyWide quotient = numerator / denominator;
  // Division truncates towards zero, so a negative inexact quotient is one too high: -7 / 2 gives
  // -3 and becomes -4.
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

std::int32_t key_saturate(KeyWide value) {
  constexpr KeyWide low = std::numeric_limits<std::int32_t>::min();
  constexpr KeyWide high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, low, high));
}

template <ChannelType kType>
std::int32_t typed_key_value(const TrackKey& key, std::int32_t frame, ProgramValues& programs) {
  return key.kind == TrackKeyValue::program
             ? int_from_program(programs.program_value(key.value, frame), kType)
             : key.value;
}

// A linear stretch of 1..kLongestKeyStretch frames, the commonest: every term stays below 2^51,
// and 64-bit division is far cheaper.
[[gnu::always_inline]] inline std::int32_t short_linear_key_value(std::int32_t v0, std::int32_t v1,
                                                                  std::int32_t s, std::int64_t t) {
  const std::int64_t at = std::clamp<std::int64_t>(t, 0, s);
  // Adding half the divisor before the floor rounds halves upwards: from 0 to 5 at 1 of 2 frames,
  // 12 / 4 gives 3 for 2.5; from 0 to -5, -8 / 4 gives -2 for -2.5.
  const std::int64_t numerator = 2 * (std::int64_t{v0} * s + (std::int64_t{v1} - v0) * at) + s;
  return saturate_cast<std::int32_t>(floor_div(numerator, 2 * std::int64_t{s}));
}

// key_value_at with the channel type fixed, so that a program key's conversion is only its own.
template <ChannelType kType>
std::int32_t typed_key_value_at(std::span<const TrackKey> keys, std::int32_t frame,
                                ProgramValues& programs) {
  if (keys.empty()) return 0;
  if (frame < keys[0].frame) return typed_key_value<kType>(keys[0], frame, programs);
  // The scan relies on ascending key frames; among keys on the same frame the last one wins.
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].frame <= frame) ++i;
  const std::int32_t v0 = typed_key_value<kType>(keys[i], frame, programs);
  // Returning here leaves the next key unread, so a step never runs its program.
  if (i + 1 == keys.size() || keys[i + 1].ease == KeyEase::step) return v0;
  const TrackKey& next = keys[i + 1];
  const std::int32_t v1 = typed_key_value<kType>(next, frame, programs);
  const std::int32_t s = std::int32_t{next.frame} - keys[i].frame;
  const std::int64_t t = std::int64_t{frame} - keys[i].frame;
  if (next.ease == KeyEase::linear && s > 0 && s <= kLongestKeyStretch) {
    return short_linear_key_value(v0, v1, s, t);
  }
  return eased_key_value(v0, v1, s, t, next.ease);
}

}  // namespace

std::int32_t eased_key_value(std::int32_t v0, std::int32_t v1, std::int32_t s, std::int64_t t,
                             KeyEase ease) {
  // Tested before s, so a step gives v0 even when s is 0 or less.
  if (ease == KeyEase::step) return v0;
  if (s <= 0) return v1;
  const KeyWide from = v0;
  const KeyWide change = KeyWide{v1} - from;
  const KeyWide span = s;
  const KeyWide at = std::clamp<std::int64_t>(t, 0, s);  // |results| stay below 2^127
  if (ease == KeyEase::linear) {
    if (s <= kLongestKeyStretch) return short_linear_key_value(v0, v1, s, t);
    return key_saturate(key_floor_div(2 * (from * span + change * at) + span, 2 * span));
  }
  // Smoothstep 3u^2 - 2u^3 with u = at / span, scaled by span^3 to stay whole. From 0 to 100 at 1
  // of 4 frames, cube is 64 and curve 10, and 2064 / 128 floors to 16 for 15.625.
  const KeyWide cube = span * span * span;
  const KeyWide curve = at * at * (3 * span - 2 * at);
  return key_saturate(key_floor_div(2 * (from * cube + change * curve) + cube, 2 * cube));
}

std::int32_t key_value_at(std::span<const TrackKey> keys, std::int32_t frame,
                          ProgramValues& programs, ChannelType type) {
  switch (type) {
    case ChannelType::count:
      return typed_key_value_at<ChannelType::count>(keys, frame, programs);
    case ChannelType::offset:
      return typed_key_value_at<ChannelType::offset>(keys, frame, programs);
    case ChannelType::alpha:
      return typed_key_value_at<ChannelType::alpha>(keys, frame, programs);
    case ChannelType::flag:
      return typed_key_value_at<ChannelType::flag>(keys, frame, programs);
  }
  return 0;
}

}  // namespace brisklume
