#pragma once
// Concrete colours of a palette: the tones of each slot for a colorway, the ToneTable of 16 tones
// per slot, and the packed ColorRef of nameplates resolved against the 512-colour nameplate form
// of that table. All arithmetic is integer per channel; nothing here allocates on the resolve
// path, and a table shorter than its full size reads 0 where it has no colour.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "palette/palette_set.hpp"

namespace brisklume {

// Each channel (alpha too) a + floor((b - a) * num / den), clamped to 0..255; den 0 gives a.
std::uint32_t lerp_argb(std::uint32_t a, std::uint32_t b, std::int64_t num, std::int64_t den);

// k colours evenly spaced along the stops: the first is stops[0], the last stops[n - 1]. k 0
// gives nothing, k 1 the first stop, and a single stop is repeated. No stops at all with k > 0 is
// a Fault.
std::vector<std::uint32_t> resample_gradient(std::span<const std::uint32_t> stops, std::size_t k);
// The same with k = out.size(), written into `out`.
void write_resampled_gradient(std::span<const std::uint32_t> stops, std::span<std::uint32_t> out);

// Selects colorway `index` when `use` is set and the index is below the number of colorways.
struct ColorwayChoice {
  bool use = false;
  std::uint16_t index = 0;
};

// The tones of slot `slot` for the choice; empty for a slot past the slots.
std::vector<std::uint32_t> slot_ramp(const PaletteSet& palettes, std::size_t slot,
                                     ColorwayChoice choice);
// The same without allocating, for per-frame callers: a view of the palette's own list, or of
// `storage` when the ramp is resampled (a slot resamples to at most kTonesPerSlot steps).
std::span<const std::uint32_t> slot_ramp_view(const PaletteSet& palettes, std::size_t slot,
                                              ColorwayChoice choice,
                                              std::span<std::uint32_t, kTonesPerSlot> storage);

// slot_ramp_view(...).size() without resampling the ramp.
std::size_t slot_ramp_size(const PaletteSet& palettes, std::size_t slot, ColorwayChoice choice);

// For each slot the ramp stops as written for the choice.
std::vector<std::vector<std::uint32_t>> slot_ramps(const PaletteSet& palettes,
                                                   ColorwayChoice choice);

// kTonesPerSlot colours per slot, slot r at kTonesPerSlot * r: a shorter tone list repeats its
// last tone, an empty one gives 0.
using ToneTable = std::vector<std::uint32_t>;

ToneTable tone_table(const PaletteSet& palettes, ColorwayChoice choice);
// The same written into `table`, whose storage is reused: no allocation once it has grown.
void write_tone_table(const PaletteSet& palettes, ColorwayChoice choice, ToneTable& table);

// The tone table of a nameplate: 32 rows of 16 colours and a tone count per slot (0: the slot
// has no tones in the table).
inline constexpr std::size_t kNameplateToneSlots = 32;
inline constexpr std::size_t kNameplateToneColors = kNameplateToneSlots * kTonesPerSlot;

struct NameplateToneTable {
  std::array<std::uint32_t, kNameplateToneColors> colors{};
  std::array<std::uint8_t, kNameplateToneSlots> tone_counts{};
};

// The one conversion between the two forms: the first 512 colours of `table` and the first 32
// counts (each at most 16), the rest 0.
NameplateToneTable nameplate_tone_table(std::span<const std::uint32_t> table,
                                        std::span<const std::uint8_t> tone_counts);

// What resolve_color_ref reads: the nameplate table's colours and counts, possibly shorter than
// the full form (a colour or count past the end reads as 0).
struct ToneTableView {
  std::span<const std::uint32_t> colors;
  std::span<const std::uint8_t> tone_counts;

  ToneTableView() = default;
  ToneTableView(std::span<const std::uint32_t> colors_in, std::span<const std::uint8_t> counts_in)
      : colors(colors_in), tone_counts(counts_in) {}
  ToneTableView(const NameplateToneTable& table)  // NOLINT: a table is its own view
      : colors(table.colors), tone_counts(table.tone_counts) {}
};

// A packed colour reference, by its top four bits: 0 a tone (slot * 16 + tone), 1 a custom colour
// of the wearer, 2 to 15 a sample along a slot's ramp.
using ColorRef = std::uint32_t;

inline constexpr ColorRef tone_color_ref(std::uint32_t slot, std::uint32_t tone) {
  return (slot * kTonesPerSlot + tone) & 0x0FFFFFFFu;
}
inline constexpr ColorRef custom_color_ref(std::uint32_t index) {
  return 0x10000000u | (index & 0x0FFFFFFFu);
}
// Position `position` of `count` evenly spaced positions along slot `slot`'s tones.
inline constexpr ColorRef ramp_sample_ref(std::uint32_t slot, std::uint32_t position,
                                          std::uint32_t count) {
  return 0x20000000u | (slot & 31u) << 21 | (position & 1023u) << 11 | (count & 2047u);
}

// Never fails: references past the table or the custom colours give 0. A ramp sample of a slot
// without tones in the table reads that slot's list in `ramps` instead, when there is one.
std::uint32_t resolve_color_ref(ColorRef ref, ToneTableView table,
                                std::span<const std::uint32_t> custom_colors,
                                std::span<const std::vector<std::uint32_t>> ramps);

}  // namespace brisklume
