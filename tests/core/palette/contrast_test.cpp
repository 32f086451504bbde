/*
 * Pins down the contrast rules for nameplate colours, from luminance up to the colours picked for
 * text and badges. Ratios follow the WCAG formula (lighter + 0.05) / (darker + 0.05), and a colour
 * is judged by its worst background. The later tests build on that: candidate picks maximise the
 * worst ratio, ensure_contrast moves a colour until it reaches 4.5, and the text and badge
 * choosers turn the ratio into outlines, shadows and a readability grade. Those two choosers share
 * plate_table, whose slot 0 resolves their tone references.
 */
#include "palette/contrast.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "palette/oklab.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Colors = std::vector<std::uint32_t>;

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kDark = 0xFF1A1A1Au;
constexpr std::uint32_t kRed = 0xFFFF0000u;

TEST(Contrast, RatiosAndLuminances) {
  const std::vector<double> lum = relative_luminances(Colors{kBlack, kWhite, kRed, 0x00FF0000u});
  ASSERT_EQ(lum.size(), 4u);
  EXPECT_EQ(lum[0], 0.0);
  EXPECT_DOUBLE_EQ(lum[1], 1.0);
  EXPECT_DOUBLE_EQ(lum[2], 0.2126);
  EXPECT_EQ(lum[3], lum[2]);  // alpha does not count

  // No backgrounds means nothing to clash with, so the result is the largest possible ratio, 1.05
  // / 0.05 = 21.
  EXPECT_EQ(min_contrast(kRed, {}), 21.0);
  EXPECT_DOUBLE_EQ(min_contrast(kBlack, Colors{kWhite}), 21.0);
  EXPECT_DOUBLE_EQ(min_contrast(kWhite, Colors{kBlack}), 21.0);
  EXPECT_EQ(min_contrast(0xFF336699u, Colors{0x00336699u}), 1.0);
  // Against black red gives 0.2626 / 0.05 = 5.25, against white 1.05 / 0.2626 = 4.0; the smaller
  // one is returned.
  EXPECT_DOUBLE_EQ(min_contrast(kRed, Colors{kBlack, kWhite}), 1.05 / 0.2626);
}

TEST(Contrast, CandidatePicks) {
  // Mid grey: whichever default contrasts more; a dark grey gets white, a light one the dark.
  const double to_white = min_contrast(0xFF777777u, Colors{kWhite});
  const double to_dark = min_contrast(0xFF777777u, Colors{kDark});
  // With no candidates the choice falls back to white and 1A1A1A. Grey 777777 gets about 4.48 from
  // white and 3.89 from the dark one, so white is expected here.
  EXPECT_EQ(max_contrast_color(0xFF777777u, {}), to_white > to_dark ? kWhite : kDark);
  EXPECT_EQ(max_contrast_color(0xFF303030u, {}), kWhite);
  EXPECT_EQ(max_contrast_color(0xFFD0D0D0u, {}), kDark);
  // Equal ratios keep the earlier candidate; a single candidate is always the answer.
  EXPECT_EQ(max_contrast_color(kBlack, Colors{0x10FF0000u, kRed}), 0x10FF0000u);
  EXPECT_EQ(max_contrast_color(kBlack, Colors{kBlack}), kBlack);
  EXPECT_EQ(max_contrast_color(kBlack, Colors{kDark, kRed, kWhite}), kWhite);

  // Against black and white, red's worst side (4.0 against white) beats both extremes.
  const ContrastPick pick =
      best_contrast_color(Colors{kWhite, kRed, kBlack}, Colors{kWhite, kBlack});
  EXPECT_EQ(pick.color, kRed);
  EXPECT_DOUBLE_EQ(pick.contrast, 1.05 / 0.2626);
  // Empty candidates use the same two defaults here: on black, white reaches 21 and the dark grey
  // only about 1.2.
  const ContrastPick defaults = best_contrast_color({}, Colors{kBlack});
  EXPECT_EQ(defaults.color, kWhite);
  EXPECT_DOUBLE_EQ(defaults.contrast, 21.0);
}

// A colour that already passes must skip the OKLCH round trip, which may move a channel by one.
// Alpha has no part in the check, so even a fully transparent white counts as white.
TEST(EnsureContrast, PassingColoursAreReturnedBitForBit) {
  EXPECT_EQ(ensure_contrast(0x80000000u, Colors{kWhite}), 0x80000000u);
  EXPECT_EQ(ensure_contrast(0x12FFEE00u, {}), 0x12FFEE00u);
  EXPECT_EQ(ensure_contrast(0x00FFFFFFu, Colors{kBlack, 0xFF202020u}), 0x00FFFFFFu);
}

// Orange starts at about 2.4 on white. Passing 4.5 there needs a luminance of at most 1.05 / 4.5 -
// 0.05 = 0.183.
TEST(EnsureContrast, DarkensOrangeOnWhiteJustEnough) {
  const std::uint32_t orange = 0xC0FF8800u;
  const std::uint32_t fixed = ensure_contrast(orange, Colors{kWhite});
  EXPECT_EQ(fixed >> 24, 0xC0u);
  const double contrast = min_contrast(fixed, Colors{kWhite});
  EXPECT_GE(contrast, 4.5);
  // The upper bound catches overshooting: plain black would also pass 4.5, but with 21.
  EXPECT_LT(contrast, 4.6);
  const Oklch before = oklab_to_oklch(argb_to_oklab(orange));
  const Oklch after = oklab_to_oklch(argb_to_oklab(fixed));
  EXPECT_LT(after.l, before.l);
  EXPECT_NEAR(after.h, before.h, 3.0);
}

// Reaching 4.5 on black needs a luminance of at least 4.5 * 0.05 - 0.05 = 0.175, and on white at
// most 0.183. Only that narrow band satisfies both plates, whatever the starting colour.
TEST(EnsureContrast, BetweenBlackAndWhiteTheBandNearLuminance018) {
  for (std::uint32_t color : {kWhite, kBlack, 0xFF00FFFFu, 0x40FFFF00u}) {
    const std::uint32_t fixed = ensure_contrast(color, Colors{kBlack, kWhite});
    EXPECT_EQ(fixed >> 24, color >> 24) << std::hex << color;
    EXPECT_GE(min_contrast(fixed, Colors{kBlack, kWhite}), 4.5) << std::hex << color;
    // The ratios to black and to white multiply to 21, so the smaller one cannot exceed sqrt(21),
    // about 4.58.
    EXPECT_LE(min_contrast(fixed, Colors{kBlack, kWhite}), std::sqrt(21.0)) << std::hex << color;
    EXPECT_NEAR(relative_luminances(Colors{fixed})[0], 0.18, 0.01) << std::hex << color;
  }
}

TEST(EnsureContrast, UnreachableGivesTheBestFailingColour) {
  // Nothing reaches 4.5 against black, white and a mid grey at once.
  const Colors plates = {kBlack, kWhite, 0xFF767676u};
  const std::uint32_t start = 0x7FFFFFFFu;
  // Grey 767676 has luminance 0.181, inside the only band that suits both black and white, so
  // every colour there nearly matches the grey. The result must still beat the start, whose ratio
  // to the white plate is 1.
  const std::uint32_t fixed = ensure_contrast(start, plates);
  EXPECT_EQ(fixed >> 24, 0x7Fu);
  EXPECT_GT(min_contrast(fixed, plates), min_contrast(start, plates));
  EXPECT_LT(min_contrast(fixed, plates), 4.5);
}

// A nameplate table whose slot 0 holds white, black, mid grey and a half-transparent red.
NameplateToneTable plate_table() {
  NameplateToneTable table;
  table.colors[0] = kWhite;
  table.colors[1] = kBlack;
  table.colors[2] = 0xFF929292u;  // white text on it reaches about 3.2
  table.colors[3] = 0x80FF0000u;
  table.tone_counts[0] = 4;
  return table;
}

TEST(ChooseTextColors, ByModeOutlineAndShadowSettings) {
  const NameplateToneTable table = plate_table();
  const Colors custom = {0xFF00AA00u};
  const Colors black_plate = {kBlack};
  const Colors grey_plate = {0xFF929292u};
  // The grey plate has to stay in the middle band between 3 and 4.5; outside it the expected
  // readability of 1 below would no longer apply.
  const double grey_contrast = min_contrast(kWhite, grey_plate);
  ASSERT_GT(grey_contrast, 3.0);
  ASSERT_LT(grey_contrast, 4.5);

  struct Case {
    std::string what;
    TextColorSettings text;
    Colors backgrounds;
    bool external = false;
    std::uint32_t external_color = 0;
    TextColorChoice expected;
  };
  // The first member is the kind: 0 leaves the part unset, 1 has a colour picked, 2 takes the
  // reference in the second member.
  const TextColorSetting none{0, 0};
  const TextColorSetting chosen{1, 0};
  // Expected values are text, shadow and outline colour, readability, then shadow use; a colour of
  // 0 means none is set. Readability is 0 from 4.5 up, 1 in the middle band and 2 for the poor
  // cases. A picked outline gives way to a requested shadow, while a given outline displaces the
  // shadow. Given colours come out opaque, so 80FF0000 is expected as FFFF0000.
  const std::vector<Case> cases = {
      // clang-format off
      {"game text, shadow chosen, readable", {.color = none, .shadow = chosen}, black_plate, false,
       0, {0, kDark, 0, 0, shadow_with_drop}},
      {"outline chosen at 3.2 without shadow", {.color = none, .shadow = none, .outline = chosen},
       grey_plate, false, 0, {0, 0, kDark, 1, shadow_remove}},
      {"outline chosen at 3.2 with a given shadow",
       {.color = none, .shadow = {2, custom_color_ref(0)}, .outline = chosen}, grey_plate, false,
       0, {0, 0xFF00AA00u, 0, 1, shadow_always}},
      {"outline chosen at 3.2 with a chosen shadow",
       {.color = none, .shadow = chosen, .outline = chosen}, grey_plate, false, 0,
       {0, kDark, 0, 1, shadow_always}},
      {"given outline, opaque",
       {.color = none, .shadow = chosen, .outline = {2, tone_color_ref(0, 3)}}, black_plate, false,
       0, {0, 0, 0xFFFF0000u, 0, shadow_remove}},
      {"no shadow, no outline", {.color = none}, grey_plate, false, 0, {0, 0, 0, 1, shadow_leave}},
      {"best candidate",
       {.candidates = {tone_color_ref(0, 2), tone_color_ref(0, 1)}, .color = chosen,
        .shadow = chosen}, Colors{kWhite}, false, 0, {kBlack, 0xFF929292u, 0, 0, shadow_with_drop}},
      {"given text colour", {.color = {2, tone_color_ref(0, 3)}, .outline = chosen},
       Colors{kWhite}, false, 0, {0xFFFF0000u, 0, kDark, 1, shadow_remove}},
      {"external colour decides the contrast",
       {.color = {2, tone_color_ref(0, 0)}, .outline = chosen}, Colors{kWhite}, true, 0x00FFFF00u,
       {0, 0, kDark, 2, shadow_remove}},
      {"backdrop hints join the backgrounds",
       {.backdrop_hint = {tone_color_ref(0, 0)}, .color = none, .shadow = chosen}, black_plate,
       false, 0, {0, kDark, 0, 2, shadow_always}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const TextColorChoice got =
        choose_text_colors(c.text, table, custom, c.backgrounds, c.external, c.external_color);
    EXPECT_EQ(got.text_color, c.expected.text_color) << c.what;
    EXPECT_EQ(got.shadow_color, c.expected.shadow_color) << c.what;
    EXPECT_EQ(got.outline_color, c.expected.outline_color) << c.what;
    EXPECT_EQ(got.readability, c.expected.readability) << c.what;
    EXPECT_EQ(got.shadow_use, c.expected.shadow_use) << c.what;
  }
}

TEST(ChooseAccentColors, ByDecorationSettingAndContrast) {
  const NameplateToneTable table = plate_table();
  const Colors custom = {0xFF00AA00u};
  // The default tint D6D6D6 on these plates: about 1.5, about 3.5 and about 15.
  const Colors poor = {kWhite};
  const Colors fair = {0xFF6A6A6Au};
  const Colors good = {kBlack};
  // These bounds place each plate in its band. If the default tint changes, the test stops here
  // instead of failing in the table.
  ASSERT_LT(min_contrast(kDefaultBadgeTint, poor), 3.0);
  ASSERT_GE(min_contrast(kDefaultBadgeTint, fair), 3.0);
  ASSERT_LT(min_contrast(kDefaultBadgeTint, fair), 4.5);
  ASSERT_GE(min_contrast(kDefaultBadgeTint, good), 4.5);

  struct Case {
    std::string what;
    BadgeColorSettings badge;
    Colors backgrounds;
    AccentColorChoice expected;
  };
  // Expected values are tint, decoration kind and decoration colour; tint 0 means no tint was
  // given. Automatic decoration goes from none through shadow to outline as contrast falls. In the
  // last case black on 333333 reaches only about 1.7, hence an outline, and white beats grey
  // 929292 as its colour because it contrasts more with the black tint.
  const std::vector<Case> cases = {
      {"none, still outlined when poor", {}, poor, {0, decoration_outline, kDark}},
      {"none on a good plate", {}, good, {0, decoration_none, 0}},
      {"automatic on a fair plate", {.decoration = 1}, fair, {0, decoration_shadow, kDark}},
      {"automatic on a good plate", {.decoration = 1}, good, {0, decoration_none, 0}},
      {"shadow with its colour",
       {.decoration = 2, .decoration_color = custom_color_ref(0)},
       good,
       {0, decoration_shadow, 0xFF00AA00u}},
      {"shadow without a colour", {.decoration = 2}, fair, {0, decoration_shadow, kDark}},
      {"outline with its colour on any plate",
       {.decoration = 3, .decoration_color = tone_color_ref(0, 3)},
       poor,
       {0, decoration_outline, 0xFFFF0000u}},
      {"tinted, candidates resolved",
       {.candidates = {tone_color_ref(0, 2), tone_color_ref(0, 0)},
        .tint = tone_color_ref(0, 1),
        .decoration = 1},
       Colors{0xFF333333u},
       {kBlack, decoration_outline, kWhite}},
  };
  for (const Case& c : cases) {
    const AccentColorChoice got = choose_accent_colors(c.badge, table, custom, c.backgrounds);
    EXPECT_EQ(got.tint, c.expected.tint) << c.what;
    EXPECT_EQ(got.decoration_kind, c.expected.decoration_kind) << c.what;
    EXPECT_EQ(got.decoration_color, c.expected.decoration_color) << c.what;
  }
}

TEST(NextMatchingRecord, MatchesEveryKeyFieldAndMovesTheCursor) {
  struct Record {
    ColorChoiceKey key;
    int value;
  };
  const ColorChoiceKey key{std::nullopt, 1, 2, 3};
  // Each record that is not the key differs from it in exactly one member, so a comparison that
  // skips a member returns a wrong value. The value tells which record was found.
  const std::vector<Record> records = {
      {{0u, 1, 2, 3}, 0},           {key, 1},
      {{std::nullopt, 1, 2, 4}, 2}, {{std::nullopt, 9, 2, 3}, 3},
      {{std::nullopt, 1, 9, 3}, 4}, {key, 5},
      {{7u, 1, 2, 3}, 6},
  };
  std::size_t cursor = 0;
  const Record* first = next_matching_record<Record>(records, cursor, key);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 1);
  // The cursor stops one past the match at index 1, so the next call resumes at index 2 and finds
  // the duplicate at 5.
  EXPECT_EQ(cursor, 2u);
  const Record* second = next_matching_record<Record>(records, cursor, key);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->value, 5);
  EXPECT_EQ(next_matching_record<Record>(records, cursor, key), nullptr);
  // A failed search leaves the cursor at the end, so repeating the call cannot find an earlier
  // record again.
  EXPECT_EQ(cursor, records.size());

  std::size_t start = 0;
  const Record* present = next_matching_record<Record>(records, start, {7u, 1, 2, 3});
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(present->value, 6);  // 0 and 7 differ; absent never matches a present value
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
