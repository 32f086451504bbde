/*
 * Turns the host's numbers for one nameplate into a checked PlateLayout. plate_input_from_row only
 * reads and clamps the row; layout_plate rejects bad counts and widths, then lays out a plain
 * single line or an aligned block of lines. Both work in 64 bits and hand a WideLayout to
 * checked_layout, which narrows it only when all it places fits the canvas. Each failure ends in a
 * default PlateLayout, so callers get no separate error.
 */
#include "nameplate/place/plate_layout.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

namespace words = frame_words;

constexpr std::int64_t kGlyphHeight = words::glyph_height;
constexpr std::int64_t kLinePitch = words::line_pitch;
constexpr std::int64_t kBadgeAdvance = words::badge_advance;

// A rectangle in 64 bits, so that host numbers near the ends of the 32-bit range never wrap
// before they are checked against the canvas.
struct WideRect {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
};

WideRect wide_rect(const PlateRect& rect) {
  return {rect.x0, rect.y0, rect.x1, rect.y1};
}

// Edges may lie exactly on the canvas border.
bool inside_canvas(const WideRect& rect) {
  return rect.x0 >= kPlateCanvas.x0 && rect.y0 >= kPlateCanvas.y0 && rect.x1 <= kPlateCanvas.x1 &&
         rect.y1 <= kPlateCanvas.y1;
}

// The result before it is checked and narrowed.
struct WideLayout {
  std::uint32_t badge = kPlateBadgeOff;
  std::int64_t badge_x = 0;
  std::int64_t badge_y = 0;
  std::array<WideRect, 3> line{};
  // Tells a laid-out line from a skipped one, whose all-zero rectangle must not be checked or
  // shifted.
  std::array<bool, 3> placed{};
  std::int64_t name_x = 0;
  WideRect background{};
  std::uint8_t line_count = 1;
  std::uint8_t name_line = 0;
};

// An empty or inverted background counts as not given, and the layout functions then derive one
// from the lines.
bool has_area(const PlateRect& rect) {
  return rect.x1 > rect.x0 && rect.y1 > rect.y0;
}

// Returns twice a line's indent, so that centring keeps its half pixel. With the widest line at
// 10, a line of 5 gives 10 for right (indent 5) and 5 for centre (indent 2.5). An alignment that
// matches no case acts like left.
std::int64_t line_spread(PlateAlign align, std::int64_t widest, std::int64_t width) {
  switch (align) {
    case PlateAlign::right:
      return 2 * (widest - width);
    case PlateAlign::centre:
      return widest - width;
    case PlateAlign::left:
      break;
  }
  return 0;
}

// Takes the host's positions as they are: nothing is shifted, the badge sits one advance left of
// the name and its y stays 0. More than one line or too wide a line gives no layout.
std::optional<WideLayout> plain_layout(const PlateInput& input) {
  const std::int64_t width = input.line_width[0];
  if (input.line_count != 1 || width > kMostPlateWidth) return std::nullopt;
  WideLayout layout;
  layout.badge = input.badge ? kPlateBadgeOn : kPlateBadgeOff;
  layout.badge_x = std::int64_t{input.name_x} - kBadgeAdvance;
  layout.line[0] = {0, 0, width, kGlyphHeight};
  layout.placed[0] = true;
  layout.name_x = input.name_x;
  // The derived background reaches one pixel past the line on the left, top and bottom but not on
  // the right: width 40 spans x from -1 to 40.
  layout.background = has_area(input.background) ? wide_rect(input.background)
                                                 : WideRect{-1, -1, width, kGlyphHeight + 1};
  return layout;
}

// Places the lines relative to the name line, measures the block they form, then moves it so that
// its top-left is (0, 0). Needs name_line below count, and count within the line arrays;
// layout_plate sees to both.
std::optional<WideLayout> display_layout(const PlateInput& input, std::uint8_t count,
                                         std::uint8_t name_line) {
  const auto align = static_cast<PlateAlign>(input.align);
  std::int64_t widest = 0;
  for (std::uint8_t i = 0; i < count; ++i) {
    widest = std::max<std::int64_t>(widest, input.line_width[i]);
  }
  // The name line's own offset, by which every line moves so that the name line starts at 0.
  const std::int64_t offset = line_spread(align, input.line_width[name_line], widest);
  WideLayout layout;
  // These starting values are always replaced, because the name line is placed even when it is
  // empty.
  std::int64_t left = std::numeric_limits<std::int64_t>::max();
  std::int64_t right = std::numeric_limits<std::int64_t>::min();
  std::int64_t top = left;
  std::int64_t bottom = right;
  for (std::uint8_t i = 0; i < count; ++i) {
    const std::int64_t width = input.line_width[i];
    // An empty line gets no rectangle, but its row stays free: the lines after it keep their own
    // multiple of the pitch.
    if (i != name_line && width <= 0) continue;
    const std::int64_t spread = line_spread(align, widest, width);
    // Halves are rounded outward so that a line on a half pixel is fully covered. Centred, with a
    // name of 7 above or below a line of 10, the offset is -3: the name spans 0 to 7 and the other
    // line -2 to 9, which is 11 columns for a width of 10.
    const WideRect line{floor_div(spread + offset, 2), (std::int64_t{i} - name_line) * kLinePitch,
                        ceil_div(spread + offset + 2 * width, 2),
                        (std::int64_t{i} - name_line) * kLinePitch + kGlyphHeight};
    layout.line[i] = line;
    layout.placed[i] = true;
    left = std::min(left, line.x0);
    right = std::max(right, line.x1);
    top = std::min(top, line.y0);
    bottom = std::max(bottom, line.y1);
  }
  // The badge starts one advance left of the name line's start at 0, so it can become the left end
  // of the block. This has to precede the width check and the shift, which both use `left`.
  if (input.badge) left = std::min(left, -kBadgeAdvance);
  if (right - left > kMostPlateWidth) return std::nullopt;
  layout.badge = input.badge ? kPlateBadgeOn : kPlateBadgeOff;
  // Same shift as the lines get below. When the badge is the leftmost part this comes to 0; the y
  // puts it level with the top of the name line.
  layout.badge_x = -kBadgeAdvance - left;
  layout.badge_y = -top;
  for (std::uint8_t i = 0; i < count; ++i) {
    if (!layout.placed[i]) continue;
    WideRect& line = layout.line[i];
    line = {line.x0 - left, line.y0 - top, line.x1 - left, line.y1 - top};
  }
  // The host's name position counts from the start of the name line, so it moves along with the
  // block.
  layout.name_x = std::int64_t{input.name_x} - left;
  // A background from the host is used in its own coordinates; only the derived one is built from
  // the shifted block.
  layout.background = has_area(input.background) ? wide_rect(input.background)
                                                 : WideRect{-1, -1, right - left, bottom - top + 1};
  layout.line_count = count;
  layout.name_line = name_line;
  return layout;
}

// The casts lose nothing only for a rectangle already found inside the canvas, so check before
// calling.
PlateRect narrow(const WideRect& rect) {
  return {static_cast<std::int32_t>(rect.x0), static_cast<std::int32_t>(rect.y0),
          static_cast<std::int32_t>(rect.x1), static_cast<std::int32_t>(rect.y1)};
}

// The layout when everything it places lies inside the canvas, which also puts every number in
// the 32-bit range.
PlateLayout checked_layout(const WideLayout& wide, const PlateInput& input) {
  const WideRect& name_line = wide.line[wide.name_line];
  // The name box is checked apart from its line, since its position and width are separate host
  // numbers that can reach past the line.
  const WideRect name_box{wide.name_x, name_line.y0, wide.name_x + input.name_width,
                          name_line.y0 + kGlyphHeight};
  const WideRect badge_box{wide.badge_x, wide.badge_y, wide.badge_x + words::badge_width,
                           wide.badge_y + words::badge_height};
  bool inside = inside_canvas(wide.background) && inside_canvas(name_box);
  if (wide.badge == kPlateBadgeOn) inside = inside && inside_canvas(badge_box);
  // Skipped lines are passed over here and keep their default rectangle in the result.
  for (std::size_t i = 0; i < wide.line.size(); ++i) {
    if (wide.placed[i]) inside = inside && inside_canvas(wide.line[i]);
  }
  if (!inside) return PlateLayout{};
  PlateLayout layout;
  layout.badge = wide.badge;
  // Without the badge its box may lie anywhere; it is kept in range and never drawn.
  layout.badge_x = saturate_cast<std::int32_t>(wide.badge_x);
  layout.badge_y = saturate_cast<std::int32_t>(wide.badge_y);
  for (std::size_t i = 0; i < wide.line.size(); ++i) {
    if (wide.placed[i]) layout.line[i] = narrow(wide.line[i]);
  }
  layout.name_x = static_cast<std::int32_t>(wide.name_x);
  layout.name_width = input.name_width;
  layout.prefix_width = input.prefix_width;
  layout.background = narrow(wide.background);
  layout.line_count = wide.line_count;
  layout.name_line = wide.name_line;
  return layout;
}

}  // namespace

// Rejects nothing: numbers that make no sense are clamped into their fields and left to
// layout_plate.
PlateInput plate_input_from_row(std::span<const std::int32_t, frame_words::tag_ints> row) {
  PlateInput input;
  input.background = {row[words::tag_bg_x0], row[words::tag_bg_y0], row[words::tag_bg_x1],
                      row[words::tag_bg_y1]};
  // Clamped rather than cut to a byte, so a count of 256 becomes 255 and not 0, and a negative one
  // becomes 0, which layout_plate rejects.
  input.line_count = saturate_cast<std::uint8_t>(row[words::tag_line_count]);
  // Widths past the line count are not read from the row, so leftovers there cannot affect the
  // layout.
  for (std::size_t i = 0; i < input.line_width.size() && i < input.line_count; ++i) {
    input.line_width[i] = row[words::tag_line_width_0 + i];
  }
  input.name_x = row[words::tag_name_x];
  input.name_width = row[words::tag_name_width];
  input.prefix_width = row[words::tag_prefix_width];
  input.name_line = saturate_cast<std::uint8_t>(row[words::tag_name_line]);
  input.align = saturate_cast<std::uint8_t>(row[words::tag_align]);
  input.display = (row[words::tag_flags] & words::flag_display) != 0;
  input.badge = (row[words::tag_flags] & words::flag_badge) != 0;
  return input;
}

PlateLayout layout_plate(const PlateInput& input) {
  if (input.line_count == 0 || input.name_width < 0) return PlateLayout{};
  // Checks the whole array, including entries past the line count, so a negative width there also
  // rejects the input.
  for (const std::int32_t width : input.line_width) {
    if (width < 0) return PlateLayout{};
  }
  std::uint8_t count = input.line_count;
  std::uint8_t name_line = input.name_line;
  // More lines than there are widths: a display plate falls back to its first line, used as the
  // name line, while any other plate is rejected.
  if (count > input.line_width.size()) {
    if (!input.display) return PlateLayout{};
    count = 1;
    name_line = 0;
  } else if (name_line >= count) {
    return PlateLayout{};
  }
  const std::optional<WideLayout> wide =
      input.display ? display_layout(input, count, name_line) : plain_layout(input);
  return wide ? checked_layout(*wide, input) : PlateLayout{};
}

bool plate_layout_equal(const PlateLayout& a, const PlateLayout& b) {
  if (a.badge != b.badge || a.line_count != b.line_count || a.name_line != b.name_line ||
      a.name_x != b.name_x || a.name_width != b.name_width || a.prefix_width != b.prefix_width ||
      a.line != b.line || a.background != b.background) {
    return false;
  }
  // With the badge off its position is never drawn, so a difference there does not make two
  // layouts unequal.
  return a.badge != kPlateBadgeOn || (a.badge_x == b.badge_x && a.badge_y == b.badge_y);
}

// As wide as the name alone, not its whole line, and as high as a glyph. `at` throws if name_line
// lies past the line array.
PlateRect plate_name_box(const PlateLayout& layout) {
  const PlateRect& line = layout.line.at(layout.name_line);
  return {layout.name_x, line.y0, layout.name_x + layout.name_width, line.y0 + words::glyph_height};
}

// Gives a box even when the badge is off, so callers must look at `layout.badge` before they use
// it.
PlateRect plate_badge_box(const PlateLayout& layout) {
  return {layout.badge_x, layout.badge_y, layout.badge_x + words::badge_width,
          layout.badge_y + words::badge_height};
}

}  // namespace brisklume
