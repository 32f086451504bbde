/*
 * Decodes one wearer's float record into a FrameInput, using the places computed from the layout.
 * Every helper tests for NaN, infinity and range before converting, because casting such a float
 * straight to an integer is undefined in C++. The owner block and the variables stay views into
 * the record, while the other values are copied out.
 */
#include "scene/frame/wearer_input.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "util/fault.hpp"
#include "util/owner_query.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::uint32_t kMostMotionLevel = static_cast<std::uint32_t>(MotionLevel::still);
constexpr float kLowestMovingMotion = 0.5f;
constexpr float kHoldOn = 0.5f;
constexpr float kMostRoleIndex = 65535.0f;

// Infinity gives 0 here, not the saturated value with every bit set.
std::uint32_t decode_signal_bits(float value) {
  if (!std::isfinite(value) || !(value > 0.0f)) return 0;
  return saturate_cast<std::uint32_t>(value);
}

MotionLevel decode_motion(float value) {
  // Written as a negated comparison so that NaN, which fails every comparison, lands on full as
  // well.
  if (!(value >= kLowestMovingMotion)) return MotionLevel::full;
  // Adding a half before truncating rounds to the nearest level: 1.4 becomes 1.9 and gives 1,
  // while 1.5 becomes 2.
  const std::uint32_t level = saturate_cast<std::uint32_t>(value + 0.5f);
  return static_cast<MotionLevel>(std::min(level, kMostMotionLevel));
}

std::optional<FramePlay> decode_play(float clip, float age) {
  if (!std::isfinite(clip) || clip < 0.0f) return std::nullopt;
  return FramePlay{.clip_id = saturate_cast<std::uint64_t>(clip),
                   .age = std::isfinite(age) ? static_cast<double>(age) : 0.0};
}

std::optional<FrameRole> decode_role(std::span<const float> floats) {
  const float index = floats[0];
  // An index past the limit means no role instead of being clamped to the last one: 65535.5 is
  // refused, while 2.7 becomes 2.
  if (!std::isfinite(index) || index < 0.0f || index > kMostRoleIndex) return std::nullopt;
  FrameRole role;
  role.index = saturate_cast<std::uint16_t>(index);
  for (std::size_t i = 0; i < role.place.size(); ++i) {
    const float value = floats[1 + i];
    role.place[i] = std::isfinite(value) ? value : 0.0f;
  }
  return role;
}

}  // namespace

FrameInput decode_wearer_input(std::span<const float> record, const WearerLayout& layout,
                               std::uint64_t ordinal, std::uint64_t wearer_id) {
  const InputRecordPlaces places = input_record_places(layout);
  // Must precede the subspans and index reads below, which do no bounds checks of their own.
  check(places.stride <= record.size(), "wearer input record is shorter than its layout");
  FrameInput input;
  input.fixed_block = record.subspan(places.owner, kWearerOwnerBlockFloats);
  input.signal_bits = decode_signal_bits(input.fixed_block[kOwnerQueryCount]);
  input.motion = decode_motion(input.fixed_block[kOwnerQueryCount + 1]);
  if (layout.root) {
    std::copy_n(record.begin() + places.root, kWearerRootFloats, input.root.begin());
  }
  input.variables = record.subspan(places.variables, layout.variables);
  if (layout.play) input.play = decode_play(record[places.play], record[places.play + 1]);
  if (layout.role) input.role = decode_role(record.subspan(places.role, kWearerRoleFloats));
  // The layout flag is tested first because without a hold block places.hold equals the stride,
  // one past the record's last float.
  input.hold = layout.hold && record[places.hold] >= kHoldOn;
  input.wearer_ordinal = ordinal;
  input.wearer_id = wearer_id;
  return input;
}

}  // namespace brisklume
