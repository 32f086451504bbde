/*
 * Turns the counts of one wearer's row into floats, words and bytes. The planner tests the two
 * count limits first, then adds up the sizes with overflow-checked arithmetic and compares the
 * bytes with the record limit last. A sum or product that does not fit travels up as an empty
 * optional and becomes the overflow error. Nothing is kept between calls.
 */
#include "wearer/record_layout.hpp"

#include <initializer_list>
#include <optional>

namespace brisklume {
namespace {

// The sum of floats and words must stay at or below this so that four bytes each, plus the
// header and the channel entries, can still be told apart from an overflow.
constexpr std::uint64_t kMaxWearerRowValues = 4611686018427387845ULL;

std::optional<std::uint64_t> checked_sum(std::initializer_list<std::uint64_t> terms) {
  std::uint64_t total = 0;
  for (std::uint64_t term : terms) {
    // The built-in stores the wrapped result even when it overflows, so `total` must be dropped
    // here and not returned.
    if (__builtin_add_overflow(total, term, &total)) return std::nullopt;
  }
  return total;
}

std::optional<std::uint64_t> checked_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// The layout's sizes, or nothing when one of them does not fit in 64 bits.
std::optional<WearerRecordLayout> measure(const WearerRecordCounts& c) {
  const auto timer_floats = checked_product(kWearerFloatsPerEffectTimer, c.effect_timers);
  const auto effect_header_floats = checked_product(kWearerFloatsPerEffectSlot, c.effect_slots);
  const auto ring_floats = checked_product(kWearerFloatsPerRingPoint, c.ring_points);
  const auto channel_bytes = checked_product(kWearerChannelEntryBytes, c.channel_entries);
  if (!timer_floats || !effect_header_floats || !ring_floats || !channel_bytes) return std::nullopt;
  // The block is charged once however many timers there are: one timer costs 6 + 13 = 19 floats,
  // two cost 12 + 13 = 25, and none costs 0.
  const std::uint64_t timer_block = c.effect_timers > 0 ? kWearerTimerBlockFloats : 0;
  const auto floats = checked_sum({c.variables, c.controller_slots, c.one_shots, *timer_floats,
                                   timer_block, c.time_slots, c.value_slots, *effect_header_floats,
                                   *ring_floats, c.effect_block_a, c.effect_block_b});
  const auto words = checked_sum({c.controller_slots, c.one_shots, wearer_flag_words(c.flag_bits)});
  if (!floats || !words) return std::nullopt;
  const auto values = checked_sum({*floats, *words});
  // This bound lets the next step multiply by four unchecked: at the limit, 4 x values + 232 is
  // 2^64 - 4. Channel bytes can still push the sum over, which checked_sum catches.
  if (!values || *values > kMaxWearerRowValues) return std::nullopt;
  // Three variables and one one-shot give 4 floats and 1 word, so 232 + 4 x 5 = 252 bytes.
  const auto bytes = checked_sum({kWearerRowHeaderBytes, 4 * *values, *channel_bytes});
  if (!bytes) return std::nullopt;
  return WearerRecordLayout{.counts = c,
                            .floats_per_row = *floats,
                            .words_per_row = *words,
                            .record_bytes = *bytes,
                            .channel_bytes = *channel_bytes};
}

}  // namespace

WearerLayoutResult plan_wearer_record(const WearerRecordCounts& counts) {
  if (counts.variables > kMaxWearerVariables) {
    return WearerLayoutError{WearerLayoutErrorKind::too_many_variables, counts.variables,
                             kMaxWearerVariables};
  }
  if (counts.one_shots > kMaxWearerOneShots) {
    return WearerLayoutError{WearerLayoutErrorKind::too_many_one_shots, counts.one_shots,
                             kMaxWearerOneShots};
  }
  const std::optional<WearerRecordLayout> layout = measure(counts);
  if (!layout) {
    return WearerLayoutError{WearerLayoutErrorKind::too_many_bytes, kWearerRecordBytesOverflow,
                             kMaxWearerRecordBytes};
  }
  if (layout->record_bytes > kMaxWearerRecordBytes) {
    return WearerLayoutError{WearerLayoutErrorKind::too_many_bytes, layout->record_bytes,
                             kMaxWearerRecordBytes};
  }
  return *layout;
}

}  // namespace brisklume
