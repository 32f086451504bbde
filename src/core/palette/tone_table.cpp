/*
 * Turns a palette and a colorway choice into flat rows of kTonesPerSlot colours, and resolves
 * packed colour references against such rows. slot_ramp_view picks the list for one slot and
 * resamples it where the slot interpolates; write_tone_table pads or cuts each result to a full
 * row. nameplate_tone_table trims a table to the fixed nameplate size, and resolve_color_ref reads
 * that form, turning to separate ramps for slots without tones. Blending goes through lerp_argb on
 * both paths. No state is kept between calls, but a returned view borrows from the palette or from
 * the caller's storage.
 */
#include "palette/tone_table.hpp"

#include <algorithm>

#include "util/fault.hpp"

namespace brisklume {
namespace {

// Floor division for a positive divisor.
__int128 floor_div_wide(__int128 num, __int128 den) {
  __int128 q = num / den;
  // Division truncates towards zero, so a negative quotient with a remainder is one too high: -7 /
  // 2 gives -3, and this step makes it -4.
  if (num % den != 0 && num < 0) --q;
  return q;
}

// The colorway entry for `slot` when the choice selects a colorway that has one.
const ColorwayTones* colorway_entry(const PaletteSet& palettes, std::size_t slot,
                                    ColorwayChoice choice) {
  if (!choice.use || choice.index >= palettes.colorways.size()) return nullptr;
  // With several entries for one slot the first wins, whereas custom_rgb_for_slot lets the last
  // pair win.
  for (const ColorwayTones& entry : palettes.colorways[choice.index].entries) {
    if (entry.slot == slot) return &entry;
  }
  return nullptr;
}

// Colour `index` of the nameplate table, 0 past its end.
std::uint32_t table_color(ToneTableView table, std::size_t index) {
  return index < table.colors.size() ? table.colors[index] : 0;
}

// Position p' of den + 1 evenly spaced positions along `count` colours, read by `color_at`.
template <class ColorAt>
std::uint32_t sample_along(std::uint32_t position, std::uint32_t den, std::size_t count,
                           ColorAt color_at) {
  // Needs den >= 1, count >= 2 and position <= den. With den 4 along 3 colours, position 3 gives q
  // = 6, e = 1 and remainder 2 of 4: halfway between colours 1 and 2.
  const std::uint64_t q = std::uint64_t{position} * (count - 1);
  // The last position would give e = count - 1, which has no colour after it. Held at count - 2,
  // the remainder becomes den and the blend lands exactly on the last colour.
  const std::uint64_t e = std::min<std::uint64_t>(q / den, count - 2);
  return lerp_argb(color_at(e), color_at(e + 1), static_cast<std::int64_t>(q - e * den), den);
}

}  // namespace

std::uint32_t lerp_argb(std::uint32_t a, std::uint32_t b, std::int64_t num, std::int64_t den) {
  if (den == 0) return a;
  // 128 bits leave room for a 64-bit num times a channel difference of up to 255, and for negating
  // the smallest 64-bit value.
  __int128 n = num;
  __int128 d = den;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  std::uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const std::int64_t ca = (a >> shift) & 0xFF;
    const std::int64_t cb = (b >> shift) & 0xFF;
    // Flooring makes a blend the same from either end: 10 to 5 halfway is 10 - 3 = 7, and 5 to 10
    // is 5 + 2 = 7. Truncation would give 8 for the first.
    const __int128 c = ca + floor_div_wide((cb - ca) * n, d);
    // A num outside 0..den extrapolates; clamping before the shift keeps one channel from spilling
    // into its neighbours.
    const std::uint32_t channel = c < 0 ? 0 : c > 255 ? 255 : static_cast<std::uint32_t>(c);
    out |= channel << shift;
  }
  return out;
}

std::vector<std::uint32_t> resample_gradient(std::span<const std::uint32_t> stops, std::size_t k) {
  std::vector<std::uint32_t> out(k);
  write_resampled_gradient(stops, out);
  return out;
}

void write_resampled_gradient(std::span<const std::uint32_t> stops, std::span<std::uint32_t> out) {
  const std::size_t k = out.size();
  if (k == 0) return;
  check(!stops.empty(), "resample_gradient of no stops");
  // One output would make span 0, a division by zero, and one stop would make n - 2 wrap round.
  if (k == 1 || stops.size() == 1) {
    std::fill(out.begin(), out.end(), stops[0]);
    return;
  }
  const std::uint64_t n = stops.size();
  const std::uint64_t span = k - 1;
  for (std::uint64_t i = 0; i < k; ++i) {
    // d counts in units of 1/span. For 4 stops into 3 colours, span is 2 and i = 1 gives d = 3, e
    // = 1, remainder 1: halfway between stops 1 and 2.
    const std::uint64_t d = (n - 1) * i;
    const std::uint64_t e = std::min(d / span, n - 2);
    out[i] = lerp_argb(stops[e], stops[e + 1], static_cast<std::int64_t>(d - span * e),
                       static_cast<std::int64_t>(span));
  }
}

std::vector<std::uint32_t> slot_ramp(const PaletteSet& palettes, std::size_t slot,
                                     ColorwayChoice choice) {
  std::array<std::uint32_t, kTonesPerSlot> storage{};
  const std::span<const std::uint32_t> ramp = slot_ramp_view(palettes, slot, choice, storage);
  // Copied out because the view may point into the local storage, which ends with this call.
  return {ramp.begin(), ramp.end()};
}

std::span<const std::uint32_t> slot_ramp_view(const PaletteSet& palettes, std::size_t slot,
                                              ColorwayChoice choice,
                                              std::span<std::uint32_t, kTonesPerSlot> storage) {
  if (slot >= palettes.slots.size()) return {};
  const PaletteSlot& own = palettes.slots[slot];
  const ColorwayTones* entry = colorway_entry(palettes, slot, choice);
  // A colorway entry replaces both lists of the slot at once: an entry whose lists are both empty
  // gives an empty ramp, not the slot's own.
  const std::vector<std::uint32_t>& resolved = entry ? entry->tones : own.tones;
  const std::vector<std::uint32_t>& given = entry ? entry->given : own.ramp;
  const std::vector<std::uint32_t>& source = given.empty() ? resolved : given;
  // A step count outside 1..kTonesPerSlot would not fit the storage, so such a slot falls through
  // to its list as it stands.
  if (own.interpolate && source.size() > 1 && own.steps >= 1 && own.steps <= kTonesPerSlot) {
    const std::span<std::uint32_t> resampled = std::span(storage).first(own.steps);
    write_resampled_gradient(source, resampled);
    return resampled;
  }
  // Resolved tones come first here, while resampling prefers the given stops. This view can be
  // longer than kTonesPerSlot, so callers have to cut it.
  return resolved.empty() ? given : resolved;
}

std::vector<std::vector<std::uint32_t>> slot_ramps(const PaletteSet& palettes,
                                                   ColorwayChoice choice) {
  std::vector<std::vector<std::uint32_t>> ramps;
  ramps.reserve(palettes.slots.size());
  for (std::size_t slot = 0; slot < palettes.slots.size(); ++slot) {
    const ColorwayTones* entry = colorway_entry(palettes, slot, choice);
    const std::vector<std::uint32_t>& given = entry ? entry->given : palettes.slots[slot].ramp;
    const std::vector<std::uint32_t>& tones = entry ? entry->tones : palettes.slots[slot].tones;
    if (!given.empty()) {
      ramps.push_back(given);
    } else if (!tones.empty()) {
      ramps.push_back(tones);
    } else {
      // Both lists are empty here, so an empty ramp is pushed. Each slot must push one, because
      // resolve_color_ref looks ramps up by slot number.
      ramps.push_back(slot_ramp(palettes, slot, choice));
    }
  }
  return ramps;
}

ToneTable tone_table(const PaletteSet& palettes, ColorwayChoice choice) {
  ToneTable table;
  write_tone_table(palettes, choice, table);
  return table;
}

void write_tone_table(const PaletteSet& palettes, ColorwayChoice choice, ToneTable& table) {
  table.clear();
  table.reserve(palettes.slots.size() * kTonesPerSlot);
  // One buffer serves all slots: each view is copied into the table before the next slot
  // overwrites it.
  std::array<std::uint32_t, kTonesPerSlot> storage{};
  for (std::size_t slot = 0; slot < palettes.slots.size(); ++slot) {
    const std::span<const std::uint32_t> tones = slot_ramp_view(palettes, slot, choice, storage);
    for (std::size_t k = 0; k < kTonesPerSlot; ++k) {
      table.push_back(tones.empty() ? 0 : tones[std::min(k, tones.size() - 1)]);
    }
  }
}

NameplateToneTable nameplate_tone_table(std::span<const std::uint32_t> table,
                                        std::span<const std::uint8_t> tone_counts) {
  NameplateToneTable out;
  std::copy_n(table.begin(), std::min(table.size(), out.colors.size()), out.colors.begin());
  for (std::size_t slot = 0; slot < std::min(tone_counts.size(), out.tone_counts.size()); ++slot) {
    out.tone_counts[slot] =
        static_cast<std::uint8_t>(std::min<std::size_t>(tone_counts[slot], kTonesPerSlot));
  }
  return out;
}

std::uint32_t resolve_color_ref(ColorRef ref, ToneTableView table,
                                std::span<const std::uint32_t> custom_colors,
                                std::span<const std::vector<std::uint32_t>> ramps) {
  const std::uint32_t kind = ref >> 28;
  const std::uint32_t index = ref & 0x0FFFFFFFu;
  if (kind == 0) return index < kNameplateToneColors ? table_color(table, index) : 0;
  if (kind == 1) return index < custom_colors.size() ? custom_colors[index] : 0;

  const std::uint32_t slot = (ref >> 21) & 31u;
  const std::uint32_t count = ref & 2047u;
  const std::uint32_t den = count == 0 ? 0 : count - 1;
  // count 0 gives den 0 instead of wrapping, and a position past the end is held at the last one,
  // as sample_along requires.
  const std::uint32_t position = std::min((ref >> 11) & 1023u, den);
  const std::size_t row = std::size_t{slot} * kTonesPerSlot;
  const std::uint32_t tones = slot < table.tone_counts.size() ? table.tone_counts[slot] : 0;
  if (tones != 0) {
    // Either case would break sample_along: den would be 0, or count - 2 would wrap.
    if (count <= 1 || tones == 1) return table_color(table, row);
    // Capped here too, since a view can be built from spans whose counts did not pass through
    // nameplate_tone_table.
    return sample_along(position, den, std::min<std::size_t>(tones, kTonesPerSlot),
                        [&](std::uint64_t e) { return table_color(table, row + e); });
  }
  if (slot < ramps.size() && !ramps[slot].empty()) {
    const std::vector<std::uint32_t>& ramp = ramps[slot];
    if (count <= 1 || ramp.size() == 1) return ramp[0];
    return sample_along(position, den, ramp.size(), [&](std::uint64_t e) { return ramp[e]; });
  }
  return table_color(table, row);
}

}  // namespace brisklume
