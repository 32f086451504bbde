/*
 * Checks how a flag's length is split among its bands and which colour each pixel then gets. One
 * group of tests calls the weight-sharing function and the layout function directly and compares
 * band sizes. Another runs layout and picture together and renders each pixel as a letter, so a
 * wrong pixel shows up in a readable drawing. The helpers build flags with band colours from 100
 * and overlay colours from 200, and the letters depend on that split.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nameplate/paint/flag.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Sizes = std::vector<std::uint16_t>;

// Each band first gets the whole part of length * weight / total, then the spare pixels go to the
// largest remainders, the earlier band winning a tie. Weights 1, 2, 1 over 10 give 2.5, 5 and 2.5,
// so 2, 5, 2 with one spare, which makes 3, 5, 2.
TEST(FlagLayout, WeightsShareTheLengthByLargestRemainder) {
  struct Case {
    const char* what;
    Sizes weights;
    std::uint16_t length;
    std::optional<Sizes> expected;
  };
  // Weights 1000 and 1 over 2 come to 1.998 and 0.002, which rounds to 2 and 0; the empty band
  // then takes one pixel back, giving 1 and 1. No result is expected when there are fewer pixels
  // than bands or the weights add up to 0.
  const Case cases[] = {
      {"equal remainders: the first band gets the spare pixel", {1, 1, 1}, 10, Sizes{4, 3, 3}},
      {"the largest remainder first", {1, 2, 1}, 10, Sizes{3, 5, 2}},
      {"an empty band takes a pixel from the largest", {1000, 1}, 2, Sizes{1, 1}},
      {"three bands do not fit two pixels", {1, 1, 1}, 2, std::nullopt},
      {"every weight 0", {0, 0}, 5, std::nullopt},
      {"no bands", {}, 5, std::nullopt},
      {"one band of weight 0 still has no weight", {0}, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(share_by_weight(c.weights, c.length), c.expected);
  }
}

NameplateFlag flag_of(Sizes weights, FlagAxis axis = FlagAxis::rows, bool symmetric = false,
                      std::vector<RowsOverride> overrides = {}) {
  NameplateFlag flag;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    // The colour encodes the band's index, so a drawn pixel tells which band it came from.
    flag.bands.push_back({static_cast<ColorRef>(100 + i), weights[i]});
  }
  flag.axis = axis;
  flag.symmetric = symmetric;
  flag.rows_overrides = std::move(overrides);
  return flag;
}

TEST(FlagLayout, OverridesThenTheSymmetricRuleThenThePlainOne) {
  const RowsOverride nine_in_threes{{3, 3, 3}, 9};
  // The sizes add up to 9 and match three bands, so only the 0 makes this override unusable.
  const RowsOverride nine_with_an_empty_band{{4, 5, 0}, 9};
  struct Case {
    const char* what;
    NameplateFlag flag;
    std::uint16_t length;
    std::optional<Sizes> expected;
  };
  // Weights 1, 2, 1 tell the rules apart: over 9 the plain rule gives 2, 5, 2 and the override 3,
  // 3, 3; over 10 the plain rule gives 3, 5, 2 and the symmetric one 2, 6, 2. Four symmetric bands
  // have two middle ones, which cannot mirror each other over an odd 11, hence the plain 2, 4, 3,
  // 2.
  const Case cases[] = {
      {"symmetric 1, 2, 1 over 10", flag_of({1, 2, 1}, FlagAxis::rows, true), 10, Sizes{2, 6, 2}},
      {"symmetric four bands over 11 falls to the plain rule",
       flag_of({1, 2, 2, 1}, FlagAxis::rows, true), 11, Sizes{2, 4, 3, 2}},
      {"symmetric four bands over 12", flag_of({1, 2, 2, 1}, FlagAxis::rows, true), 12,
       Sizes{2, 4, 4, 2}},
      {"symmetric with one band takes it all", flag_of({0}, FlagAxis::rows, true), 7, Sizes{7}},
      {"an override for 9 rows with three bands",
       flag_of({1, 2, 1}, FlagAxis::rows, false, {nine_in_threes}), 9, Sizes{3, 3, 3}},
      {"the override is for rows only",
       flag_of({1, 2, 1}, FlagAxis::columns, false, {nine_in_threes}), 9, Sizes{2, 5, 2}},
      {"the override is for its own length only",
       flag_of({1, 2, 1}, FlagAxis::rows, false, {nine_in_threes}), 10, Sizes{3, 5, 2}},
      {"the override needs one size per band",
       flag_of({1, 2, 1, 1}, FlagAxis::rows, false, {nine_in_threes}), 9, Sizes{2, 3, 2, 2}},
      {"a first bad override hides a later good one",
       flag_of({1, 2, 1}, FlagAxis::rows, false, {nine_with_an_empty_band, nine_in_threes}), 9,
       Sizes{2, 5, 2}},
      {"an override whose sizes miss the length",
       flag_of({1, 2, 1}, FlagAxis::rows, false, {{{3, 3, 4}, 9}}), 9, Sizes{2, 5, 2}},
      {"more bands than pixels fail", flag_of({1, 1, 1}), 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<FlagLayout> laid = lay_out_flag(c.flag, c.length);
    // Must stop the test on a mismatch, because the block below dereferences the expected sizes
    // whenever a layout exists.
    ASSERT_EQ(laid.has_value(), c.expected.has_value());
    if (laid) {
      EXPECT_EQ(laid->sizes, *c.expected);
      // The layout points at the caller's flag instead of a copy, so the flag has to outlive it.
      EXPECT_EQ(laid->flag, &c.flag);
    }
  }
}

// The flag over width x height as rows of letters: bands 100, 101, ... are 'B', 'C', ...;
// overlay colours 200, 201, ... are 'a', 'b', ...
std::vector<std::string> flag_picture_rows(const NameplateFlag& flag, std::int64_t width,
                                           std::int64_t height) {
  // Bands stacked as rows divide the height, bands side by side divide the width.
  const std::uint16_t along =
      static_cast<std::uint16_t>(flag.axis == FlagAxis::rows ? height : width);
  const std::optional<FlagLayout> laid = lay_out_flag(flag, along);
  // ASSERT_TRUE would not compile here, since it returns nothing from a function that has a
  // result; the empty list returned next fails the caller's comparison as well.
  EXPECT_TRUE(laid.has_value());
  if (!laid) return {};
  const FlagPicture picture(*laid, width, height);
  std::vector<std::string> rows;
  for (std::int64_t dy = 0; dy < height; ++dy) {
    std::string row;
    for (std::int64_t dx = 0; dx < width; ++dx) {
      const ColorRef color = picture.color(dx, dy);
      // Holds while a flag has at most 100 bands, as a higher band colour would be read as an
      // overlay.
      row += color >= 200 ? static_cast<char>('a' + (color - 200))
                          : static_cast<char>('B' + (color - 100));
    }
    rows.push_back(row);
  }
  return rows;
}

// Takes the flag by value, so one base flag can serve many cases unchanged.
NameplateFlag overlaid(NameplateFlag flag, OverlayKind kind, std::size_t colors,
                       std::uint8_t width) {
  FlagOverlay overlay;
  overlay.kind = kind;
  overlay.width = width;
  for (std::size_t i = 0; i < colors; ++i) overlay.colors.push_back(static_cast<ColorRef>(200 + i));
  flag.overlay = overlay;
  return flag;
}

TEST(FlagLayout, PixelsTakeTheirBandAndTheOverlay) {
  const NameplateFlag one_band = flag_of({1});
  const std::vector<std::string> plain_20x12(12, std::string(20, 'B'));
  struct Case {
    const char* what;
    NameplateFlag flag;
    std::int64_t width;
    std::int64_t height;
    std::vector<std::string> expected;
  };
  // In triangles and chevrons the first colour reaches the overlay width plus the row's distance
  // from the nearer edge, and each further colour adds one stripe of that width: width 2 over 4
  // rows gives 2, 3, 3, 2 pixels of 'a', then two of 'b'. In circles the width is the ring's
  // thickness, so a disc of 7 with width 1 has an inner disc of 5.
  const Case cases[] = {
      {"bands side by side from the left",
       flag_of({1, 1, 1}, FlagAxis::columns),
       7,
       2,
       {"BBBCCDD", "BBBCCDD"}},
      {"bands stacked from the top", flag_of({1, 2}), 2, 3, {"BB", "CC", "CC"}},
      {"a triangle of width 1 with three colours",
       overlaid(one_band, OverlayKind::triangle, 3, 1),
       12,
       8,
       {"abcBBBBBBBBB", "aabcBBBBBBBB", "aaabcBBBBBBB", "aaaabcBBBBBB", "aaaabcBBBBBB",
        "aaabcBBBBBBB", "aabcBBBBBBBB", "abcBBBBBBBBB"}},
      {"a chevron of width 2 with two colours",
       overlaid(one_band, OverlayKind::chevron, 2, 2),
       8,
       4,
       {"aabbBBBB", "aaabbBBB", "aaabbBBB", "aabbBBBB"}},
      // Without colours every pixel left of the diagonal would read colour 0 of an empty list.
      {"a chevron without colours keeps the bands", overlaid(one_band, OverlayKind::chevron, 0, 1),
       12, 8, std::vector<std::string>(8, std::string(12, 'B'))},
      {"a circle with one colour is a ring",
       overlaid(one_band, OverlayKind::circle, 1, 2),
       20,
       12,
       {"BBBBBBBBBBBBBBBBBBBB", "BBBBBBBBaaaaBBBBBBBB", "BBBBBBaaaaaaaaBBBBBB",
        "BBBBBBaaBBBBaaBBBBBB", "BBBBBaaBBBBBBaaBBBBB", "BBBBBaaBBBBBBaaBBBBB",
        "BBBBBaaBBBBBBaaBBBBB", "BBBBBaaBBBBBBaaBBBBB", "BBBBBBaaBBBBaaBBBBBB",
        "BBBBBBaaaaaaaaBBBBBB", "BBBBBBBBaaaaBBBBBBBB", "BBBBBBBBBBBBBBBBBBBB"}},
      {"a circle with two colours: disc of 10, inner disc of 6",
       overlaid(one_band, OverlayKind::circle, 2, 2),
       20,
       12,
       {"BBBBBBBBBBBBBBBBBBBB", "BBBBBBBBaaaaBBBBBBBB", "BBBBBBaaaaaaaaBBBBBB",
        "BBBBBBaabbbbaaBBBBBB", "BBBBBaabbbbbbaaBBBBB", "BBBBBaabbbbbbaaBBBBB",
        "BBBBBaabbbbbbaaBBBBB", "BBBBBaabbbbbbaaBBBBB", "BBBBBBaabbbbaaBBBBBB",
        "BBBBBBaaaaaaaaBBBBBB", "BBBBBBBBaaaaBBBBBBBB", "BBBBBBBBBBBBBBBBBBBB"}},
      {"a circle as wide as an odd rectangle",
       overlaid(one_band, OverlayKind::circle, 2, 1),
       7,
       9,
       {"BBBBBBB", "BBaaaBB", "BabbbaB", "abbbbba", "abbbbba", "abbbbba", "BabbbaB", "BBaaaBB",
        "BBBBBBB"}},
      {"a circle without colours", overlaid(one_band, OverlayKind::circle, 0, 2), 20, 12,
       plain_20x12},
      {"no circle below 4 rows",
       overlaid(one_band, OverlayKind::circle, 2, 1),
       6,
       3,
       {"BBBBBB", "BBBBBB", "BBBBBB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(flag_picture_rows(c.flag, c.width, c.height), c.expected);
  }
}

// Both layouts lack a band to read a colour from. In the second, pixel 2, 2 falls in the only
// size, 5, whose index 0 is already past the flag's empty band list.
TEST(FlagLayout, APictureOfNoFlagOrOfBandsPastTheListReadsZero) {
  FlagLayout none;
  EXPECT_EQ(FlagPicture(none, 4, 4).color(1, 1), 0u);
  const NameplateFlag no_bands;
  const FlagLayout whole{{5}, &no_bands};  // what the painter makes of a flag that fails
  EXPECT_EQ(FlagPicture(whole, 5, 5).color(2, 2), 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
