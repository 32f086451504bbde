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
  return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

std::int32_t key_saturate(KeyWide value) {
  constexpr KeyWide low = std::numeric_limits<std::int32_t>::min();
  constexpr KeyWide high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(value, low, high));
}

std::int32_t key_value(const TrackKey& key, std::int32_t frame, ProgramValues& programs,
                       ChannelType type) {
  return key.kind == TrackKeyValue::program ? program_int(programs, key.value, frame, type)
                                            : key.value;
}

}  // namespace

std::int32_t eased_key_value(std::int32_t v0, std::int32_t v1, std::int32_t s, std::int64_t t,
                             KeyEase ease) {
  if (ease == KeyEase::step) return v0;
  if (s <= 0) return v1;
  const KeyWide from = v0;
  const KeyWide change = KeyWide{v1} - from;
  const KeyWide span = s;
  const KeyWide at = std::clamp<std::int64_t>(t, 0, s);  // |results| stay below 2^127
  if (ease == KeyEase::linear) {
    if (s <= kLongestKeyStretch) {
      // Key frames are 16-bit: every term stays below 2^51, and 64-bit division is far cheaper.
      const auto narrow_at = static_cast<std::int64_t>(at);
      const std::int64_t numerator =
          2 * (std::int64_t{v0} * s + (std::int64_t{v1} - v0) * narrow_at) + s;
      return key_saturate(floor_div(numerator, 2 * std::int64_t{s}));
    }
    return key_saturate(key_floor_div(2 * (from * span + change * at) + span, 2 * span));
  }
  const KeyWide cube = span * span * span;
  const KeyWide curve = at * at * (3 * span - 2 * at);
  return key_saturate(key_floor_div(2 * (from * cube + change * curve) + cube, 2 * cube));
}

std::int32_t key_value_at(std::span<const TrackKey> keys, std::int32_t frame,
                          ProgramValues& programs, ChannelType type) {
  if (keys.empty()) return 0;
  if (frame < keys[0].frame) return key_value(keys[0], frame, programs, type);
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].frame <= frame) ++i;
  const std::int32_t v0 = key_value(keys[i], frame, programs, type);
  if (i + 1 == keys.size() || keys[i + 1].ease == KeyEase::step) return v0;
  const TrackKey& next = keys[i + 1];
  const std::int32_t v1 = key_value(next, frame, programs, type);
  return eased_key_value(v0, v1, std::int32_t{next.frame} - keys[i].frame,
                         std::int64_t{frame} - keys[i].frame, next.ease);
}

}  // namespace brisklume
