/*
 * Checks how the counts of a wearer's parts turn into record sizes, and which error is reported
 * when they exceed a limit. plan_wearer_record returns either a layout or an error that holds the
 * kind, the offending figure and the limit. The first test expects a layout for each row and the
 * second an error; a row with the wrong alternative ends its test.
 */
#include <cstdint>
#include <variant>

#include <gtest/gtest.h>

#include "wearer/record_layout.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(WearerRecordLayout, SizesFollowTheCounts) {
  struct Case {
    const char* name;
    WearerRecordCounts counts;
    std::uint64_t floats, words, bytes, channel_bytes;
  };
  // An empty record takes 232 bytes, each float or word adds 4 and each channel entry 12. The
  // first effect timer adds 19 floats and the second only 6, so 13 of them form the block that
  // timers share. The last row adds up to 232 + 579 * 4 + 12 = 2560, which shows that the budget
  // itself is still allowed.
  const Case cases[] = {
      // clang-format off
      {"empty", {}, 0, 0, 232, 0},
      {"one variable", {.variables = 1}, 1, 0, 236, 0},
      {"one one-shot", {.one_shots = 1}, 1, 1, 240, 0},
      {"one controller slot", {.controller_slots = 1}, 1, 1, 240, 0},
      {"one effect timer brings the timer block", {.effect_timers = 1}, 19, 0, 308, 0},
      {"two effect timers share one block", {.effect_timers = 2}, 25, 0, 332, 0},
      {"32 flags fill one word", {.flag_bits = 32}, 0, 1, 236, 0},
      {"33 flags take two words", {.flag_bits = 33}, 0, 2, 240, 0},
      {"one channel entry", {.channel_entries = 1}, 0, 0, 244, 12},
      {"the most variables and one-shots", {.variables = 64, .one_shots = 8}, 72, 8, 552, 0},
      {"effect area", {.effect_slots = 2, .ring_points = 3, .effect_block_a = 4, .effect_block_b = 5}, 58, 0, 464, 0},
      {"slots", {.time_slots = 7, .value_slots = 5, .flag_bits = 1, .channel_entries = 2}, 12, 1, 308, 24},
      {"exactly at the byte budget", {.value_slots = 579, .channel_entries = 1}, 579, 0, 2560, 12},
      // clang-format on
  };
  for (const Case& c : cases) {
    const WearerLayoutResult result = plan_wearer_record(c.counts);
    // get_if returns null when the result holds an error, so the assertion has to come before the
    // fields are read.
    const auto* layout = std::get_if<WearerRecordLayout>(&result);
    ASSERT_NE(layout, nullptr) << c.name;
    EXPECT_EQ(layout->counts, c.counts) << c.name;
    EXPECT_EQ(layout->floats_per_row, c.floats) << c.name;
    EXPECT_EQ(layout->words_per_row, c.words) << c.name;
    EXPECT_EQ(layout->record_bytes, c.bytes) << c.name;
    EXPECT_EQ(layout->channel_bytes, c.channel_bytes) << c.name;
  }
}

TEST(WearerRecordLayout, ReportsTheFirstLimitBroken) {
  using Kind = WearerLayoutErrorKind;
  // Stands as the byte figure when the true size does not fit in 64 bits: the arithmetic stops at
  // the maximum, where a wrapped sum could look small enough to fit.
  constexpr std::uint64_t kAll = UINT64_MAX;
  struct Case {
    const char* name;
    WearerRecordCounts counts;
    WearerLayoutError expected;
  };
  // 583 values take 232 + 2332 = 2564 bytes, the first size refused. The largest measurable count
  // is 2^62 - 59: four bytes each plus 232 make 2^64 - 4, and one more value would overflow.
  // UINT64_MAX flags round up to 2^59 words, which holds only if the rounding itself does not
  // wrap.
  const Case cases[] = {
      {"variables are checked first",
       {.variables = 65, .one_shots = 9},
       {Kind::too_many_variables, 65, 64}},
      {"then one-shots", {.one_shots = 9, .value_slots = 1000}, {Kind::too_many_one_shots, 9, 8}},
      // Every part of a record is a multiple of four bytes, so the first size past the budget
      // is 2564.
      {"one value past the budget", {.value_slots = 583}, {Kind::too_many_bytes, 2564, 2560}},
      {"channel entries past the budget",
       {.value_slots = 580, .channel_entries = 1},
       {Kind::too_many_bytes, 2564, 2560}},
      {"ring points overflow",
       {.ring_points = std::uint64_t{1} << 62},
       {Kind::too_many_bytes, kAll, 2560}},
      {"effect slots overflow", {.effect_slots = kAll / 10}, {Kind::too_many_bytes, kAll, 2560}},
      {"channel entries overflow",
       {.channel_entries = kAll / 4},
       {Kind::too_many_bytes, kAll, 2560}},
      {"sum of floats overflows",
       {.time_slots = kAll, .value_slots = 1},
       {Kind::too_many_bytes, kAll, 2560}},
      {"four bytes a value overflow",
       {.time_slots = std::uint64_t{1} << 62},
       {Kind::too_many_bytes, kAll, 2560}},
      {"largest value count that still has a byte figure",
       {.time_slots = 4611686018427387845ULL},
       {Kind::too_many_bytes, 18446744073709551612ULL, 2560}},
      {"flags alone stay measurable",
       {.flag_bits = kAll},
       {Kind::too_many_bytes, 232 + 4 * (std::uint64_t{1} << 59), 2560}},
  };
  for (const Case& c : cases) {
    const WearerLayoutResult result = plan_wearer_record(c.counts);
    const auto* error = std::get_if<WearerLayoutError>(&result);
    ASSERT_NE(error, nullptr) << c.name;
    // The whole error is compared, so a correct kind with a wrong figure or limit fails as well.
    EXPECT_EQ(*error, c.expected) << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
