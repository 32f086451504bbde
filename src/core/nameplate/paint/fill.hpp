#pragma once
// Filling a rounded rectangle of a body or ring: the fill reference resolved against the
// rectangle (a slot's tone count, a flag's band sizes), then every pixel of each row between the
// columns its corners cut off painted with a colour word or a sweep cell.
//
//   const ResolvedFill fill = resolve_fill(bundle, body.fill, rect, flag);
//   fill_rounded_rect(cells, rect, body.corners.packed(), fill);
//
// Pixels outside the canvas are not written.
#include <cstdint>
#include <optional>

#include "nameplate/format/fill_ref.hpp"
#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/paint/cells.hpp"
#include "nameplate/paint/flag.hpp"

namespace brisklume {

enum class FillPaint : std::uint8_t { none, clear, color, gradient, blend, sweep, flag };

struct ResolvedFill {
  FillPaint paint = FillPaint::none;
  ColorRef color = 0;      // color
  std::uint8_t slot = 0;   // gradient, blend, sweep
  std::uint8_t tones = 1;  // gradient, sweep: at least 1
  SweepAxis axis = SweepAxis::x;
  FlagLayout flag{};  // flag: the band sizes along the flag's axis
};

// The tones of a palette slot the painter steps through: the base palette's count, at least 1.
std::uint8_t paint_slot_tones(const NameplateBundle& bundle, std::uint8_t slot);

// `flag` is the flag a flag fill draws, or null. A flag that cannot be laid out over the
// rectangle gives its first band all of it; no flag gives no fill. A colour fill, and any kind
// this painter does not know, paints the reference's colour word.
ResolvedFill resolve_fill(const NameplateBundle& bundle, FillRef fill, const WidePlateRect& rect,
                          const NameplateFlag* flag);

// `corners` as CornerRadii::packed, fitted to `rect` here.
void fill_rounded_rect(Cells& cells, const WidePlateRect& rect, std::uint32_t corners,
                       const ResolvedFill& fill);

}  // namespace brisklume
