#include "palette/recolor.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace brisklume {
namespace {

// Below this chroma a colour counts as grey: its hue means nothing.
constexpr double kGreyChroma = 0.001;

Oklch to_oklch(std::uint32_t argb) {
  return oklab_to_oklch(argb_to_oklab(argb));
}

// Recolouring the rows of many wearers converts the same few palette tones again and again, each
// conversion dearer than the rest of the work on the tone: every thread keeps its last ones, each
// in a place chosen by its colour. 64 places of 32 bytes.
constexpr std::size_t kRememberedToneBits = 6;

struct RememberedTone {
  std::uint32_t key = 0;  // the RGB with bit 24 set; 0 for an empty place
  Oklch lch;
};

thread_local std::array<RememberedTone, std::size_t{1} << kRememberedToneBits> t_remembered_tones{};

// to_oklch of a palette tone; the conversion ignores alpha, and so does the place.
Oklch palette_tone_oklch(std::uint32_t argb) {
  const std::uint32_t key = (argb & 0x00FFFFFFu) | 0x01000000u;
  RememberedTone& place = t_remembered_tones[(key * 0x9E3779B1u) >> (32 - kRememberedToneBits)];
  if (place.key != key) place = {key, to_oklch(argb)};
  return place.lch;
}

}  // namespace

std::optional<std::uint32_t> custom_rgb_for_slot(std::span<const CustomColor> custom,
                                                 std::size_t slot) {
  std::optional<std::uint32_t> rgb;
  for (const CustomColor& pair : custom) {
    if (pair.slot == slot) rgb = pair.rgb & 0x00FFFFFFu;
  }
  return rgb;
}

ToneShift::ToneShift(std::uint32_t base, std::uint32_t custom_rgb)
    : base_(palette_tone_oklch(base)), custom_(to_oklch(custom_rgb)) {}

std::uint32_t ToneShift::apply(std::uint32_t tone) const {
  const Oklch t = palette_tone_oklch(tone);
  const double l = std::fmin(std::fmax(t.l + custom_.l - base_.l, 0.0), 1.0);
  Oklch moved{l, 0.0, 0.0};
  if (custom_.c >= kGreyChroma) {
    const double turn = t.c < kGreyChroma || base_.c < kGreyChroma ? 0.0 : t.h - base_.h;
    moved.c = std::fmax(custom_.c + t.c - base_.c, 0.0);
    moved.h = custom_.h + turn;
  }
  return oklch_to_argb(moved, static_cast<std::uint8_t>(tone >> 24));
}

ToneTable recolor_tone_table(const PaletteSet& palettes, ColorwayChoice choice,
                             std::span<const CustomColor> custom) {
  ToneTable table;
  write_recolored_tone_table(palettes, choice, custom, table);
  return table;
}

void write_recolored_tone_table(const PaletteSet& palettes, ColorwayChoice choice,
                                std::span<const CustomColor> custom, ToneTable& table) {
  write_tone_table(palettes, choice, table);
  std::array<std::uint32_t, kTonesPerSlot> storage{};
  for (std::size_t slot = 0; slot < palettes.slots.size(); ++slot) {
    if (!palettes.slots[slot].customizable) continue;
    const std::optional<std::uint32_t> rgb = custom_rgb_for_slot(custom, slot);
    if (!rgb) continue;
    const std::span<const std::uint32_t> tones = slot_ramp_view(palettes, slot, choice, storage);
    if (tones.empty()) continue;
    const std::size_t middle = (tones.size() - 1) / 2;
    const ToneShift shift(tones[middle], *rgb);
    // The row shows the first kTonesPerSlot tones and repeats the last: only those are moved,
    // each once.
    const std::span<std::uint32_t> row =
        std::span(table).subspan(slot * kTonesPerSlot, kTonesPerSlot);
    const std::size_t shown = std::min(tones.size(), kTonesPerSlot);
    for (std::size_t k = 0; k < shown; ++k) {
      row[k] = k == middle ? (tones[k] & 0xFF000000u) | *rgb : shift.apply(tones[k]);
    }
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(shown), row.end(), row[shown - 1]);
  }
}

}  // namespace brisklume
