/*
 * Runs layout_plate over a table of plates and compares either the full geometry or a refusal,
 * which the layout marks with kPlateVanilla. input_of fills in the common fields, and a small
 * lambda changes single fields for the special cases. A second test reads an input from a row of
 * integers and checks when two layouts count as equal.
 */
#include "nameplate/place/plate_layout.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

namespace words = frame_words;

// The defaults describe one line that holds the name, so a case spells out only what differs.
struct Lines {
  std::array<std::int32_t, 3> widths{};
  std::uint8_t count = 1;
  std::uint8_t name_line = 0;
};

PlateInput input_of(Lines lines, std::uint8_t align, bool display, bool badge = false) {
  PlateInput input;
  input.line_width = lines.widths;
  input.line_count = lines.count;
  input.name_line = lines.name_line;
  input.align = align;
  input.display = display;
  input.badge = badge;
  // A fixed width that fits beside each ordinary line here; name_x keeps its default unless a case
  // sets it.
  input.name_width = 30;
  return input;
}

// Lines that a case does not list are expected as empty rectangles.
struct Expected {
  std::array<PlateRect, 3> line{};
  PlateRect background{};
  std::int32_t name_x = 0;
  std::int32_t badge_x = 0;
  std::int32_t badge_y = 0;
  std::uint8_t line_count = 1;
  std::uint8_t name_line = 0;
};

constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
constexpr std::uint8_t kCentre = 2;

TEST(PlateLayout, LaysOutTheLinesOfPlainAndDisplayTags) {
  struct Case {
    const char* what;
    PlateInput input;
    std::optional<Expected> expected;  // none: vanilla
  };
  // The input is taken by value, so the change stays within its own case.
  const auto with = [](PlateInput input, auto change) {
    change(input);
    return input;
  };
  // The background runs from (-1, -1) to the widest line's right end and one pixel below the last
  // line. Centred, the 50 wide line starts at (80 - 50) / 2 = 15. For 50 and 49 the start falls on
  // 0.5, and the rectangle is widened to whole pixels, 0..50. On a display plate the badge takes
  // 11 pixels off the limit of 416: 405 fits, 406 does not. An empty second line gets no
  // rectangle, yet line_count stays 2.
  const Case cases[] = {
      {"plain line of 416", input_of({{416}}, kLeft, false),
       Expected{{{{0, 0, 416, 8}}}, {-1, -1, 416, 9}, 0, -11, 0}},
      {"plain line of 417", input_of({{417}}, kLeft, false), std::nullopt},
      {"plain tag of two lines", input_of({{50, 80}, 2}, kLeft, false), std::nullopt},
      {"plain badge sits left of the name",
       with(input_of({{100}}, kLeft, false, true), [](PlateInput& in) { in.name_x = 40; }),
       Expected{{{{0, 0, 100, 8}}}, {-1, -1, 100, 9}, 40, 29, 0}},
      {"centred lines of 50 and 80", input_of({{50, 80}, 2}, kCentre, true),
       Expected{{{{15, 0, 65, 8}, {0, 10, 80, 18}}}, {-1, -1, 80, 19}, 15, 4, 0, 2}},
      {"right-aligned lines end together", input_of({{50, 80}, 2}, kRight, true),
       Expected{{{{30, 0, 80, 8}, {0, 10, 80, 18}}}, {-1, -1, 80, 19}, 30, 19, 0, 2}},
      {"left-aligned lines start together", input_of({{50, 80}, 2}, kLeft, true),
       Expected{{{{0, 0, 50, 8}, {0, 10, 80, 18}}}, {-1, -1, 80, 19}, 0, -11, 0, 2}},
      {"an odd difference centres on a half pixel", input_of({{50, 49}, 2}, kCentre, true),
       Expected{{{{0, 0, 50, 8}, {0, 10, 50, 18}}}, {-1, -1, 50, 19}, 0, -11, 0, 2}},
      {"the name on the second line", input_of({{50, 50}, 2, 1}, kLeft, true),
       Expected{{{{0, 0, 50, 8}, {0, 10, 50, 18}}}, {-1, -1, 50, 19}, 0, -11, 10, 2, 1}},
      {"an empty second line is skipped", input_of({{50, 0}, 2}, kLeft, true),
       Expected{{{{0, 0, 50, 8}}}, {-1, -1, 50, 9}, 0, -11, 0, 2}},
      {"an empty name line is still placed", input_of({{0, 30}, 2}, kLeft, true),
       Expected{{{{0, 0, 0, 8}, {0, 10, 30, 18}}}, {-1, -1, 30, 19}, 0, -11, 0, 2}},
      {"the badge widens a display plate", input_of({{50}}, kLeft, true, true),
       Expected{{{{11, 0, 61, 8}}}, {-1, -1, 61, 9}, 11, 0, 0}},
      {"405 and the badge make 416", input_of({{405}}, kLeft, true, true),
       Expected{{{{11, 0, 416, 8}}}, {-1, -1, 416, 9}, 11, 0, 0}},
      {"406 and the badge make 417", input_of({{406}}, kLeft, true, true), std::nullopt},
      {"a host background is kept",
       with(input_of({{50}}, kLeft, true),
            [](PlateInput& in) {
              // This differs from the default (-1, -1, 50, 9), so the case can tell a kept
              // background from a computed one.
              in.background = {-2, -3, 52, 9};
            }),
       Expected{{{{0, 0, 50, 8}}}, {-2, -3, 52, 9}, 0, -11, 0}},
      {"an empty host background is replaced",
       with(input_of({{50}}, kLeft, true),
            [](PlateInput& in) {
              // Left and right are both 5, so it has no width and counts as not given.
              in.background = {5, 0, 5, 9};
            }),
       Expected{{{{0, 0, 50, 8}}}, {-1, -1, 50, 9}, 0, -11, 0}},
      {"four lines on display give one", input_of({{60, 90, 70}, 4, 3}, kCentre, true),
       Expected{{{{0, 0, 60, 8}}}, {-1, -1, 60, 9}, 0, -11, 0}},
      {"four lines without display", input_of({{60, 90, 70}, 4}, kLeft, false), std::nullopt},
      {"no lines", input_of({{50}, 0}, kLeft, true), std::nullopt},
      {"name line past the lines", input_of({{50, 50}, 2, 2}, kLeft, true), std::nullopt},
      {"a negative line width", input_of({{50, -1}, 2}, kLeft, true), std::nullopt},
      {"a negative name width",
       with(input_of({{50}}, kLeft, true), [](PlateInput& in) { in.name_width = -1; }),
       std::nullopt},
      // Nothing may leave the canvas x -192..448, y -64..64.
      {"a background at the canvas edge is kept",
       with(input_of({{50}}, kLeft, true),
            [](PlateInput& in) {
              // All four edges lie exactly on the limits, which are still allowed.
              in.background = {-192, -64, 448, 64};
            }),
       Expected{{{{0, 0, 50, 8}}}, {-192, -64, 448, 64}, 0, -11, 0}},
      {"a background one pixel past the edge",
       with(input_of({{50}}, kLeft, true),
            [](PlateInput& in) {
              // Only the left edge is over, by one pixel; that is enough to refuse the whole
              // plate, not to clip it.
              in.background = {-193, -1, 50, 9};
            }),
       std::nullopt},
      {"a background as wide as the 32-bit range",
       with(input_of({{50}}, kLeft, false),
            [](PlateInput& in) {
              in.background = {0, 0, INT32_MAX, 9};
            }),
       std::nullopt},
      {"a name as wide as the 32-bit range",
       with(input_of({{50}}, kLeft, true), [](PlateInput& in) { in.name_width = INT32_MAX; }),
       std::nullopt},
      {"a name at the far left",
       with(input_of({{50}}, kLeft, false), [](PlateInput& in) { in.name_x = INT32_MIN; }),
       std::nullopt},
      {"a badge left of the canvas",
       with(input_of({{50}}, kLeft, false, true), [](PlateInput& in) { in.name_x = -182; }),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlateLayout layout = layout_plate(c.input);
    // For a refused plate only the mark is compared; nothing is expected of its other fields.
    if (!c.expected) {
      EXPECT_EQ(layout.badge, kPlateVanilla);
      continue;
    }
    const Expected& e = *c.expected;
    // This one is an ASSERT because comparing geometry is pointless once the plate was refused or
    // carries the wrong badge state.
    ASSERT_EQ(layout.badge, c.input.badge ? kPlateBadgeOn : kPlateBadgeOff);
    EXPECT_EQ(layout.line, e.line);
    EXPECT_EQ(layout.background, e.background);
    EXPECT_EQ(layout.name_x, e.name_x);
    EXPECT_EQ(layout.badge_x, e.badge_x);
    EXPECT_EQ(layout.badge_y, e.badge_y);
    // The count comes from the layout, not the input: four lines on display give 1, and the name
    // line of 3 becomes 0.
    EXPECT_EQ(layout.line_count, e.line_count);
    EXPECT_EQ(layout.name_line, e.name_line);
    EXPECT_EQ(layout.name_width, c.input.name_width);
  }
}

TEST(PlateLayout, ReadsTheRowAndComparesBadgePositionsOnlyWhenShown) {
  std::array<std::int32_t, words::tag_ints> row{};
  row[words::tag_line_count] = 2;
  row[words::tag_line_width_0] = 40;
  row[words::tag_line_width_1] = 60;
  row[words::tag_line_width_2] = 99;  // past the line count: not copied
  row[words::tag_flags] = words::flag_display | words::flag_badge;
  // The value is clamped, not cut to its low byte, which would give 300 - 256 = 44.
  row[words::tag_align] = 300;  // reads as 255
  const PlateInput input = plate_input_from_row(row);
  // The 99 is dropped because only the first two widths count.
  EXPECT_EQ(input.line_width, (std::array<std::int32_t, 3>{40, 60, 0}));
  EXPECT_TRUE(input.display);
  EXPECT_TRUE(input.badge);
  EXPECT_EQ(input.align, 255);

  PlateLayout a = layout_plate(input_of({{50}}, kLeft, true, false));
  PlateLayout b = a;
  b.badge_x += 5;
  // b differs by 5 in badge_x, which does not matter while no badge is drawn.
  EXPECT_TRUE(plate_layout_equal(a, b)) << "the badge is off";
  // With the badge on in both layouts, the same 5 pixels make them differ.
  a.badge = b.badge = kPlateBadgeOn;
  EXPECT_FALSE(plate_layout_equal(a, b));
  b.badge_x = a.badge_x;
  b.line[1].x1 = 1;
  EXPECT_FALSE(plate_layout_equal(a, b));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
