#pragma once
// The fill of a body layer and of each of its rings: an object naming exactly one way to paint,
// {"color": "primary[2]"}, {"gradient": slot}, {"blend": slot}, {"sweep": slot, "axis": "x"}
// or {"flag": true}, packed into one 64-bit FillRef.
//
//   const FillRef fill = read_fill_layer(context, value, location);
//   if (fill.kind() != FillKind::none) ...
//
// Reading a fill also leaves marks on the parse: gradient and sweep fills add their slot to the
// context's gradient slots (each slot once), whose colorway tones the bundle check compares, and
// a flag fill makes the manifest reader read flags.json.
#include <cstdint>
#include <optional>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "palette/tone_table.hpp"

namespace brisklume {

enum class FillKind : std::uint8_t {
  color = 0,
  gradient = 1,
  blend = 2,
  sweep = 3,
  flag = 4,
  none = 255,
};

enum class SweepAxis : std::uint8_t { x = 0, y = 1 };

// Byte 0 the kind, byte 1 the palette slot (gradient, blend, sweep), byte 2 the sweep axis, the
// upper half the ColorRef of a colour fill; fields a kind does not use are 0.
struct FillRef {
  std::uint64_t bits = static_cast<std::uint64_t>(FillKind::none);

  static constexpr FillRef make(FillKind kind, std::uint8_t slot = 0, SweepAxis axis = SweepAxis::x,
                                ColorRef color = 0) {
    return FillRef{static_cast<std::uint64_t>(kind) | std::uint64_t{slot} << 8 |
                   std::uint64_t{static_cast<std::uint8_t>(axis)} << 16 |
                   std::uint64_t{color} << 32};
  }

  constexpr FillKind kind() const { return static_cast<FillKind>(bits & 0xFFu); }
  constexpr std::uint8_t slot() const { return static_cast<std::uint8_t>(bits >> 8); }
  constexpr SweepAxis axis() const { return static_cast<SweepAxis>((bits >> 16) & 0xFFu); }
  constexpr ColorRef color() const { return static_cast<ColorRef>(bits >> 32); }
  bool operator==(const FillRef&) const = default;
};

inline constexpr FillRef kNoFill{};

// The fill at `location`, or kNoFill after its errors (code layer; a refused colour carries the
// colour reference's details). Literal colours are not allowed here.
FillRef read_fill_layer(NameplateLoadContext& context, JsonValue value,
                        const LazyLocation& location);

// The position of the first palette slot with this id (below 256), or none after an error layer
// at `location` ("slot" = the text; no details when the value is not text).
std::optional<std::uint8_t> read_palette_slot_ref(NameplateLoadContext& context, JsonValue value,
                                                  const LazyLocation& location);

// Adds `slot` to the context's gradient slots unless it is there already.
void note_gradient_slot(NameplateLoadContext& context, std::uint8_t slot);

}  // namespace brisklume
