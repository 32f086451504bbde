/*
 * Turns a fill reference into pixels in two steps. resolve_fill settles what depends on the bundle
 * and the rectangle, and fill_rounded_rect then walks the rows that lie inside the canvas. Rows of
 * a single value come from fill_row_cell and are written in one run, while flags and sweeps are
 * worked out pixel by pixel. Patterns are measured from the rectangle's own top-left, not the
 * canvas's, so a fill has to be painted into the same rectangle it was resolved against.
 */
#include "nameplate/paint/fill.hpp"

#include <algorithm>

#include "nameplate/motion/slot_tone_counts.hpp"
#include "nameplate/nameplate_limits.hpp"

namespace brisklume {
namespace {

// Flag layouts count in 16 bits, so a longer side stops at 65535 and an inverted rectangle counts
// as 0.
std::uint16_t flag_length(const NameplateFlag& flag, const WidePlateRect& rect) {
  const std::int64_t along = flag.axis == FlagAxis::rows ? rect.y1 - rect.y0 : rect.x1 - rect.x0;
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(along, 0, 65535));
}

// The nearest of the slot's tones from top to bottom, halves up.
ColorRef gradient_row_word(const ResolvedFill& fill, std::int64_t dy, std::int64_t height) {
  std::int64_t tone = 0;
  const std::int64_t t = fill.tones;
  // With one row the divisor below would be 0, so a single row or a single tone keeps tone 0.
  if (height >= 2 && t >= 2) {
    // This is dy * (t - 1) / (height - 1) with both sides doubled, so that the half can be added
    // in integers. With 4 tones over 7 rows, row 3 gives (3 * 6 + 6) / 12 = 2, the exact 1.5
    // rounded up, and row 6 gives 42 / 12 = 3, the last tone.
    tone = std::min<std::int64_t>((dy * (2 * t - 2) + height - 1) / (2 * height - 2), 255);
  }
  return static_cast<ColorRef>(std::int64_t{fill.slot} * 16 + tone);
}

ColorRef blend_row_word(const ResolvedFill& fill, std::int64_t dy, std::int64_t height) {
  if (fill.slot < kNameplateToneSlots && height <= nameplate_blend_rows) {
    return ramp_sample_ref(fill.slot, static_cast<std::uint32_t>(dy),
                           static_cast<std::uint32_t>(height));
  }
  return static_cast<ColorRef>(std::uint32_t{fill.slot} * 16);
}

// The cell of every pixel of a row that does not change along it; none for sweeps and flags.
std::optional<std::uint64_t> fill_row_cell(const ResolvedFill& fill, std::int64_t dy,
                                           std::int64_t height) {
  switch (fill.paint) {
    case FillPaint::clear:
      // Unlike FillPaint::none, this overwrites what was painted here before.
      return kEmptyCell;
    case FillPaint::color:
      return solid_cell(fill.color);
    case FillPaint::gradient:
      return solid_cell(gradient_row_word(fill, dy, height));
    case FillPaint::blend:
      return solid_cell(blend_row_word(fill, dy, height));
    default:
      return std::nullopt;
  }
}

}  // namespace

std::uint8_t paint_slot_tones(const NameplateBundle& bundle, std::uint8_t slot) {
  return std::max<std::uint8_t>(slot_tone_count(bundle, ColorwayChoice{}, slot), 1);
}

ResolvedFill resolve_fill(const NameplateBundle& bundle, FillRef fill, const WidePlateRect& rect,
                          const NameplateFlag* flag) {
  ResolvedFill resolved;
  resolved.slot = fill.slot();
  switch (fill.kind()) {
    case FillKind::gradient:
      resolved.paint = FillPaint::gradient;
      resolved.tones = paint_slot_tones(bundle, fill.slot());
      return resolved;
    case FillKind::blend:
      resolved.paint = FillPaint::blend;
      return resolved;
    case FillKind::sweep:
      resolved.paint = FillPaint::sweep;
      resolved.axis = fill.axis();
      resolved.tones = paint_slot_tones(bundle, fill.slot());
      return resolved;
    case FillKind::flag: {
      if (flag == nullptr) return resolved;
      resolved.paint = FillPaint::flag;
      const std::uint16_t length = flag_length(*flag, rect);
      if (std::optional<FlagLayout> laid = lay_out_flag(*flag, length)) {
        resolved.flag = std::move(*laid);
      } else {
        // The other bands get no pixels: 5 bands over 3 pixels give 3, 0, 0, 0, 0. One size is
        // kept even without bands, so that the write to the first stays in range.
        resolved.flag.sizes.assign(std::max<std::size_t>(flag->bands.size(), 1), 0);
        resolved.flag.sizes[0] = length;
        resolved.flag.flag = flag;
      }
      return resolved;
    }
    default:
      resolved.paint = FillPaint::color;
      resolved.color = fill.color();
      return resolved;
  }
}

void fill_rounded_rect(Cells& cells, const WidePlateRect& rect, std::uint32_t corners,
                       const ResolvedFill& fill) {
  if (fill.paint == FillPaint::none || rect.x1 <= rect.x0 || rect.y1 <= rect.y0) return;
  const std::int64_t width = rect.x1 - rect.x0;
  const std::int64_t height = rect.y1 - rect.y0;
  const std::optional<FlagPicture> flag =
      fill.paint == FillPaint::flag
          ? std::optional<FlagPicture>(std::in_place, fill.flag, width, height)
          : std::nullopt;
  std::vector<ColorRef> flag_row;  // one row of flag colours
  const PlateRect& canvas = cells.canvas;
  const std::int64_t first_row = std::max<std::int64_t>(rect.y0, canvas.y0);
  const std::int64_t end_row = std::min<std::int64_t>(rect.y1, canvas.y1);
  for (std::int64_t y = first_row; y < end_row; ++y) {
    const CornerInsets cut = corner_insets(corners, rect, y);
    const std::int64_t x0 = std::max<std::int64_t>(rect.x0 + cut.left, canvas.x0);
    const std::int64_t x1 = std::min<std::int64_t>(rect.x1 - cut.right, canvas.x1);
    // Corners or the canvas edge can leave nothing of a row, and a negative width would turn into
    // a huge count below.
    if (x1 <= x0) continue;
    const std::int64_t dy = y - rect.y0;
    std::uint64_t* row = cell_at(cells, x0, y);
    const std::size_t count = static_cast<std::size_t>(x1 - x0);
    if (const std::optional<std::uint64_t> same = fill_row_cell(fill, dy, height)) {
      std::fill_n(row, count, *same);
      continue;
    }
    const std::int64_t dx0 = x0 - rect.x0;
    if (flag) {
      flag_row.resize(count);
      flag->row_colors(dx0, dy, flag_row);
      for (std::size_t i = 0; i < count; ++i) row[i] = solid_cell(flag_row[i]);
      continue;
    }
    const bool down_rows = fill.axis == SweepAxis::y;
    const std::int64_t tones = std::max<std::int64_t>(fill.tones, 1);
    for (std::size_t i = 0; i < count; ++i) {
      // Counting from the rectangle's left edge keeps a clipped sweep in step: with 4 tones and 5
      // columns cut off, the row starts at phase 1.
      const std::int64_t phase = (down_rows ? dy : dx0 + static_cast<std::int64_t>(i)) % tones;
      row[i] = sweep_cell(fill.slot, static_cast<std::uint8_t>(phase), fill.tones, down_rows);
    }
  }
}

}  // namespace brisklume
