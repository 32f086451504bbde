/*
 * Checks the palette colour path from a single blend up to a packed colour reference. Two colours
 * are blended, blends are spread over a list of gradient stops, and a colorway choice decides
 * which stops or tones a slot uses. The resulting tones are laid out in rows of 16 and copied into
 * a fixed nameplate table, from which references are resolved. The later tests share one sample
 * palette set, so changing a tone there moves expectations in several of them.
 */
#include "palette/tone_table.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Colors = std::vector<std::uint32_t>;

// Colours are packed with alpha in the top byte, so black here is opaque and its alpha stays at
// 255 in every blend with white.
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Each channel is a + floor((b - a) * num / den), then clamped to 0..255. For black to white at
// 1/3 that is 255 / 3 = 85, or 0x55. A zero denominator returns a unchanged, and a fraction
// outside 0..1 extrapolates before the clamp.
TEST(LerpArgb, FloorsEachChannelAndClamps) {
  struct Case {
    std::uint32_t a, b;
    std::int64_t num, den;
    std::uint32_t expected;
  };
  // The extreme numerators catch arithmetic that wraps in 64 bits: 255 * kMax does not fit, and
  // neither does the negation of kMin that the pair kMin / -1 calls for.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // Falling channels tell flooring from truncation: white to black at 1/2 gives 127, where
  // rounding -127.5 toward zero would give 128. The -1 / -2 row must match 1 / 2, so the signs
  // have to be settled before flooring.
  const std::vector<Case> cases = {
      {kBlack, kWhite, 1, 3, 0xFF555555u},
      {kBlack, kWhite, 1, 2, 0xFF7F7F7Fu},
      {kWhite, kBlack, 1, 2, 0xFF7F7F7Fu},  // 255 + floor(-127.5) = 127
      {kWhite, kBlack, -1, -2, 0xFF7F7F7Fu},
      {0x12345678u, kWhite, 5, 0, 0x12345678u},
      {0x00000000u, 0xFF000000u, 1, 2, 0x7F000000u},  // alpha is interpolated like the rest
      {0xFF102030u, 0xFF203040u, 3, 1, 0xFF405060u},  // beyond b
      {0xFF808080u, kWhite, -1, 1, 0xFF010101u},      // before a
      {kBlack, 0xFF808080u, 3, 1, 0xFFFFFFFFu},       // clamped at 255
      {kWhite, kBlack, 3, 1, 0xFF000000u},            // clamped at 0
      {kBlack, kWhite, kMax, 1, kWhite},              // no overflow
      {kBlack, kWhite, kMin, -1, kWhite},
      {kBlack, kWhite, kMin, 1, kBlack},
      {0xFF0A0B0Cu, 0xFF0A0B0Cu, kMax, 7, 0xFF0A0B0Cu},
  };
  for (const Case& c : cases) {
    // std::hex stays set on the stream, so std::dec is needed before the fraction is printed.
    EXPECT_EQ(lerp_argb(c.a, c.b, c.num, c.den), c.expected)
        << std::hex << c.a << " " << c.b << " " << std::dec << c.num << "/" << c.den;
  }
}

// Sample i of n sits at i * (stops - 1) / (n - 1) along the stops. With 2 stops and 5 samples,
// sample 1 is a quarter of the way: 63.75 floors to 0x3F.
TEST(ResampleGradient, EvenlySpacedFromFirstToLastStop) {
  EXPECT_EQ(resample_gradient(Colors{kBlack, kWhite}, 5),
            (Colors{kBlack, 0xFF3F3F3Fu, 0xFF7F7F7Fu, 0xFFBFBFBFu, kWhite}));
  const Colors four = {0xFF102030u, 0x80FF0000u, 0x00000000u, kWhite};
  EXPECT_EQ(resample_gradient(four, 4), four);
  // Small counts are edge cases of that formula: zero samples give an empty list, and one sample,
  // where n - 1 would be a zero divisor, gives the first stop.
  EXPECT_EQ(resample_gradient(four, 0), Colors{});
  EXPECT_EQ(resample_gradient(four, 1), Colors{four[0]});
  // A single stop has nothing to blend with and is repeated for each sample.
  EXPECT_EQ(resample_gradient(Colors{0xFF123456u}, 3), (Colors(3, 0xFF123456u)));
  // Fewer colours than stops: the first and last stops stay, the middle is sampled.
  EXPECT_EQ(resample_gradient(Colors{kBlack, 0xFF808080u, 0xFF404040u, kWhite}, 3),
            (Colors{kBlack, 0xFF606060u, kWhite}));
  // Without stops there is no colour to return, so the call throws even though samples were asked
  // for.
  EXPECT_THROW(resample_gradient(Colors{}, 2), Fault);
}

// Slots: "ember" interpolates 2 stops to 4 tones, "trim" has 3 tones, "glow" none at all.
// Colorway 0 gives ember two other stops and trim nothing; colorway 1 gives trim its own tones.
PaletteSet sample_palettes() {
  // tones holds the finished colours of a slot and ramp the stops they came from. Only ember
  // differs in the two, with 2 stops and 4 tones.
  PaletteSet set;
  set.slots.push_back({.id = "ember",
                       .name = "ember",
                       .tones = {kBlack, 0xFF555555u, 0xFFAAAAAAu, kWhite},
                       .ramp = {kBlack, kWhite},
                       .interpolate = true,
                       .steps = 4,
                       .customizable = true});
  set.slots.push_back({.id = "trim",
                       .name = "trim",
                       .tones = {0xFF110000u, 0xFF220000u, 0xFF330000u},
                       .ramp = {0xFF110000u, 0xFF220000u, 0xFF330000u}});
  set.slots.push_back({.id = "glow", .name = "glow"});
  // Runs parallel to slots: entry i is the number of tones of slot i.
  set.tone_counts = {4, 3, 0};
  set.colorways.push_back(
      {"winter",
       {{.tones = {0xFF0000FFu, 0xFFFF0000u}, .given = {0xFF0000FFu, 0xFFFF0000u}, .slot = 0}}});
  // Both entries name slot 1 on purpose, so a lookup that takes the last match instead of the
  // first is noticed. Their empty given lists force the fallback to tones.
  set.colorways.push_back({"dusk",
                           {{.tones = {0xFF000001u}, .given = {}, .slot = 1},
                            {.tones = {0xFF000002u}, .given = {}, .slot = 1}}});
  return set;
}

// A choice is a flag and a colorway index. With the flag off, an index past the colorways, or no
// entry for the slot, the slot keeps its own colours. Winter's two stops are resampled to ember's
// 4 steps, so its second tone has red 85 and blue 170: 0xFF5500AA.
TEST(SlotRamp, FollowsTheChosenColorway) {
  const PaletteSet set = sample_palettes();
  struct Case {
    std::string what;
    std::size_t slot;
    ColorwayChoice choice;
    Colors expected;
  };
  const std::vector<Case> cases = {
      {"own interpolated", 0, {}, {kBlack, 0xFF555555u, 0xFFAAAAAAu, kWhite}},
      {"flag off ignores the index", 0, {false, 0}, {kBlack, 0xFF555555u, 0xFFAAAAAAu, kWhite}},
      {"colorway stops resampled to the slot's steps",
       0,
       {true, 0},
       {0xFF0000FFu, 0xFF5500AAu, 0xFFAA0055u, 0xFFFF0000u}},
      {"index past the colorways", 0, {true, 2}, {kBlack, 0xFF555555u, 0xFFAAAAAAu, kWhite}},
      {"colorway without an entry for the slot", 1, {true, 0}, set.slots[1].tones},
      {"first entry for the slot, tones when nothing given", 1, {true, 1}, {0xFF000001u}},
      {"slot without tones", 2, {}, {}},
      {"past the slots", 3, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(slot_ramp(set, c.slot, c.choice), c.expected) << c.what;

  // Unlike slot_ramp, slot_ramps returns the stops before interpolation, one list per slot, so
  // ember yields 2 colours here and not 4.
  EXPECT_EQ(slot_ramps(set, {}), (std::vector<Colors>{{kBlack, kWhite}, set.slots[1].ramp, {}}));
  EXPECT_EQ(slot_ramps(set, {true, 0}),
            (std::vector<Colors>{{0xFF0000FFu, 0xFFFF0000u}, set.slots[1].ramp, {}}));
  EXPECT_EQ(slot_ramps(set, {true, 1}), (std::vector<Colors>{{kBlack, kWhite}, {0xFF000001u}, {}}));
}

// Slot s starts at cell s * 16, so three slots fill 48 cells. Cells after a slot's last tone
// repeat that tone, and a slot without tones is all zero.
TEST(ToneTable, SixteenTonesPerSlotRepeatingTheLast) {
  const PaletteSet set = sample_palettes();
  const ToneTable table = tone_table(set, {});
  ASSERT_EQ(table.size(), 48u);
  const Colors ember(table.begin(), table.begin() + 16);
  const Colors trim(table.begin() + 16, table.begin() + 32);
  const Colors glow(table.begin() + 32, table.end());
  Colors expected_ember = {kBlack, 0xFF555555u, 0xFFAAAAAAu};
  // resize fills from index 3 onward, so kWhite covers both ember's own fourth tone and the
  // repeats after it.
  expected_ember.resize(16, kWhite);
  Colors expected_trim = {0xFF110000u, 0xFF220000u};
  expected_trim.resize(16, 0xFF330000u);
  EXPECT_EQ(ember, expected_ember);
  EXPECT_EQ(trim, expected_trim);
  EXPECT_EQ(glow, Colors(16, 0));
  EXPECT_TRUE(tone_table(PaletteSet{}, {}).empty());
}

// The fixed table has 32 rows of 16, which is 512 colours. Input beyond that is dropped, and a
// count above 16 is cut to 16.
TEST(NameplateToneTable, TakesAtMost32RowsAndClampsCounts) {
  Colors many(600);
  // Cell i holds i + 1, so the last kept value, 512, shows directly that the copy ended at cell
  // 511.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint32_t>(i + 1);
  const std::vector<std::uint8_t> counts(40, 200);
  const NameplateToneTable full = nameplate_tone_table(many, counts);
  EXPECT_EQ(full.colors.front(), 1u);
  EXPECT_EQ(full.colors.back(), 512u);
  for (std::uint8_t count : full.tone_counts) EXPECT_EQ(count, 16);

  const PaletteSet set = sample_palettes();
  const NameplateToneTable small = nameplate_tone_table(tone_table(set, {}), set.tone_counts);
  EXPECT_EQ(small.colors[16], 0xFF110000u);
  // Cell 47 ends glow's zero row and cell 48 is the first one past the 48 supplied. Both read
  // zero, the second because the rest of the table is zero filled.
  EXPECT_EQ(small.colors[47], 0u);
  EXPECT_EQ(small.colors[48], 0u);
  EXPECT_EQ(small.tone_counts[0], 4);
  EXPECT_EQ(small.tone_counts[1], 3);
  EXPECT_EQ(small.tone_counts[2], 0);
  EXPECT_EQ(small.tone_counts[31], 0);
}

// A ramp sample (slot, k, m) reads position k / (m - 1) along the slot's tones. For k = 1, m = 5
// over 4 tones that is 0.75 of the first step: 85 * 0.75 = 63.75, floored to 0x3F.
TEST(ResolveColorRef, TonesCustomColoursAndRampSamples) {
  const PaletteSet set = sample_palettes();
  const NameplateToneTable table = nameplate_tone_table(tone_table(set, {}), set.tone_counts);
  const Colors custom = {0xFF0000AAu, 0xFF0000BBu, 0xFF0000CCu};
  // Slot 2 has no tones in the table: its samples read this ramp instead.
  const std::vector<Colors> ramps = {{}, {}, {kBlack, 0xFF808080u, kWhite}};
  struct Case {
    std::string what;
    ColorRef ref;
    std::uint32_t expected;
  };
  // Tone 511 is the last table cell, slot 31 tone 15, and is zero here, while 600 lies past the
  // table. The final row builds a reference by hand, fixing the layout: slot from bit 21, k from
  // bit 11 and m from bit 0.
  const std::vector<Case> cases = {
      {"tone", tone_color_ref(1, 2), 0xFF330000u},
      {"tone past the row's tones repeats the last", tone_color_ref(1, 9), 0xFF330000u},
      {"tone 511", 511, 0u},
      {"tone 600", 600, 0u},
      {"custom 1", custom_color_ref(1), 0xFF0000BBu},
      {"custom 5 of 3", custom_color_ref(5), 0u},
      {"ramp m = 1", ramp_sample_ref(0, 0, 1), kBlack},
      {"ramp m = 0", ramp_sample_ref(0, 7, 0), kBlack},
      {"ramp first", ramp_sample_ref(0, 0, 5), kBlack},
      {"ramp last", ramp_sample_ref(0, 4, 5), kWhite},
      {"ramp position clamped", ramp_sample_ref(0, 9, 5), kWhite},
      {"ramp between tones", ramp_sample_ref(0, 1, 3), 0xFF7F7F7Fu},
      {"ramp quarter of 4 tones", ramp_sample_ref(0, 1, 5), 0xFF3F3F3Fu},
      {"three tones", ramp_sample_ref(1, 1, 3), 0xFF220000u},
      {"slot without tones reads its ramp", ramp_sample_ref(2, 1, 5), 0xFF404040u},
      {"ramp of the slot, last", ramp_sample_ref(2, 4, 5), kWhite},
      {"no tones and no ramp", ramp_sample_ref(5, 1, 5), 0u},
      {"top nibble 15 is a ramp sample", 0xF0000000u | (0u << 21) | (4u << 11) | 5u, kWhite},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_color_ref(c.ref, table, custom, ramps), c.expected) << c.what;
  }

  // A one-tone slot always gives its tone.
  NameplateToneTable single{};
  // Slot 1's row starts at cell 16. The neighbouring cells stay zero, so a sample that blended
  // past the single tone would come out darker.
  single.colors[16] = 0xFF123456u;
  single.tone_counts[1] = 1;
  EXPECT_EQ(resolve_color_ref(ramp_sample_ref(1, 3, 9), single, {}, {}), 0xFF123456u);
}

// A view may be shorter than the full table, so the cell index has to be checked against the
// colours really present and not against the count alone.
TEST(ResolveColorRef, ShortTablesNeverReadPastTheirEnd) {
  const Colors colors = {0xFF000001u, 0xFF000002u, 0xFF000003u};
  const std::vector<std::uint8_t> counts = {200};  // claims tones it does not have
  const ToneTableView view(colors, counts);
  EXPECT_EQ(resolve_color_ref(tone_color_ref(0, 2), view, {}, {}), 0xFF000003u);
  EXPECT_EQ(resolve_color_ref(tone_color_ref(0, 3), view, {}, {}), 0u);
  // 1023 / 2046 is the midpoint. Whether the count is taken as 200 or cut to 16, that lies past
  // the third colour, so the result is 0.
  EXPECT_EQ(resolve_color_ref(ramp_sample_ref(0, 1023, 2047), view, {}, {}), 0u);
  EXPECT_EQ(resolve_color_ref(ramp_sample_ref(0, 0, 2047), view, {}, {}), 0xFF000001u);
  // Slot 31 has no count at all, and the default view below has neither colours nor counts. Both
  // give 0 when no ramp is passed either.
  EXPECT_EQ(resolve_color_ref(ramp_sample_ref(31, 5, 9), view, {}, {}), 0u);
  EXPECT_EQ(resolve_color_ref(ramp_sample_ref(3, 5, 9), ToneTableView(), {}, {}), 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
