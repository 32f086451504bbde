#include "nameplate/motion/frame_palette.hpp"

#include <algorithm>
#include <bit>
#include <variant>

#include "nameplate/motion/animation_source.hpp"
#include "nameplate/motion/slot_tone_counts.hpp"
#include "palette/tone_table.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

std::uint32_t palette_static_color(const NameplateVariant& variant, std::size_t index) {
  return index < variant.colors.tones.size() ? variant.colors.tones[index] : 0;
}

bool palette_key_holds_program(const PaletteTrack& track, std::uint32_t program) {
  const auto* keys = std::get_if<std::vector<PaletteKey>>(&track.body);
  if (keys == nullptr) return false;
  for (const PaletteKey& key : *keys) {
    for (const ToneEntry& entry : key.tones) {
      if (entry.kind == ToneEntryKind::program && entry.value == program) return true;
    }
  }
  return false;
}

// The frame a colour program of a palette key is read at: that of the first instance holding it,
// which need not be the instance driving the slot.
std::int32_t palette_program_frame(const NameplateBundle& bundle,
                                   std::span<const ActiveInstance> instances,
                                   std::uint32_t program) {
  for (const ActiveInstance& instance : instances) {
    const NameplateAnimation* animation = source_animation(bundle.animations, instance.source);
    if (animation == nullptr) continue;
    for (const PaletteTrack& track : animation->palette_tracks) {
      if (palette_key_holds_program(track, program)) {
        return saturate_cast<std::int32_t>(instance.frame);
      }
    }
  }
  return 0;
}

// A reference of a palette key: a tone index reads the variant's whole static list (not only the
// 512 of the frame palette); custom and ramp references resolve as everywhere else, with no tone
// counts so that ramp samples read the variant's ramps.
std::uint32_t palette_reference_color(const NameplateBundle& bundle,
                                      const NameplateVariant& variant, ColorRef ref) {
  if ((ref >> 28) == 0) return palette_static_color(variant, ref);
  const std::span<const std::uint32_t> statics(variant.colors.tones.begin(),
                                               variant.colors.tones.size());
  return resolve_color_ref(ref, ToneTableView(statics, {}), bundle.colors,
                           std::span<const std::vector<std::uint32_t>>(
                               variant.colors.ramps.begin(), variant.colors.ramps.size()));
}

// The instance driving each slot and its first track for the slot; only the slots whose bit is
// set in `driven` are written, so nothing else is cleared per frame.
struct PaletteDriver {
  const ActiveInstance* instance;
  const PaletteTrack* track;
};
struct PaletteDrivers {
  std::array<PaletteDriver, kPlatePaletteSlots> slots;
  std::uint32_t driven = 0;
};

void find_palette_drivers(const NameplateBundle& bundle, std::span<const ActiveInstance> instances,
                          PaletteDrivers& drivers) {
  drivers.driven = 0;
  for (const ActiveInstance& instance : instances) {
    const NameplateAnimation* animation = source_animation(bundle.animations, instance.source);
    if (animation == nullptr) continue;
    for (const PaletteTrack& track : animation->palette_tracks) {
      if (track.slot >= kPlatePaletteSlots) continue;
      const std::uint32_t bit = 1u << track.slot;
      PaletteDriver& driver = drivers.slots[track.slot];
      // The same instance never outranks itself, so its first track for the slot stays.
      if ((drivers.driven & bit) == 0 || outranks(instance, *driver.instance)) {
        driver = {&instance, &track};
        drivers.driven |= bit;
      }
    }
  }
}

std::uint32_t palette_cycle_offset(std::uint32_t frame, const PaletteCycle& cycle,
                                   std::uint32_t tones) {
  const std::uint32_t step = frame / cycle.every;
  switch (cycle.mode) {
    case CycleMode::forward:
      return step % tones;
    case CycleMode::backward:
      return (tones - step % tones) % tones;
    case CycleMode::ping_pong: {
      const std::uint32_t period = 2 * tones - 2;
      const std::uint32_t at = step % period;
      return at < tones ? at : period - at;
    }
  }
  return 0;
}

void apply_palette_cycle(const NameplateBundle& bundle, const NameplateVariant& variant,
                         std::size_t slot, std::uint32_t frame, const PaletteCycle& cycle,
                         FramePalette& palette) {
  const std::uint32_t tones = slot_tone_count(bundle, variant.colors.colorway, slot);
  const bool still = tones <= 1 || cycle.every == 0;
  const std::uint32_t offset = still ? 0 : palette_cycle_offset(frame, cycle, tones);
  const std::size_t row = slot * kTonesPerSlot;
  for (std::uint32_t j = 0; j < kTonesPerSlot; ++j) {
    // No tones: the slot's first static colour everywhere.
    const std::uint32_t own = tones == 0 ? 0 : std::min(j, tones - 1);
    // offset and own are both below tones: one subtraction wraps their sum.
    const std::uint32_t sum = offset + own;
    const std::uint32_t tone = still ? own : std::min(sum >= tones ? sum - tones : sum, 15u);
    palette.colors[row + j] = palette_static_color(variant, row + tone);
  }
}

// Tone j of a resolved key, repeating its last tone (tone 0 of an empty key).
std::uint32_t palette_key_tone(const ResolvedTones& tones, std::size_t j) {
  return tones.colors[std::min(j, std::max<std::size_t>(tones.count, 1) - 1)];
}

// Key k + 1's ease between the two keys, at frame offset `into` of `span` (span > 0).
std::uint32_t blend_palette_keys(std::uint32_t from, std::uint32_t to, KeyEase ease,
                                 std::int64_t into, std::int64_t span) {
  if (ease == KeyEase::linear) return lerp_argb(from, to, into, span);
  // Smoothstep in 1/1024ths; span is at most 65535, so every product fits 64 bits.
  const std::int64_t weight = 1024 * (3 * span - 2 * into) * into * into / (span * span * span);
  return lerp_argb(from, to, weight, 1024);
}

void apply_palette_keys(const NameplateBundle& bundle, const NameplateVariant& variant,
                        std::span<const ActiveInstance> instances, const ColorAdapter& colors,
                        std::size_t slot, std::uint32_t frame, std::span<const PaletteKey> keys,
                        FramePalette& palette) {
  if (keys.empty()) return;
  // Key frames are compared as signed 32-bit numbers, so a frame past 2^31 reads the first key.
  const auto at = static_cast<std::int32_t>(frame);
  std::size_t k = keys.size() - 1;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i + 1].frame > at) {
      k = i;
      break;
    }
  }
  const PaletteKey& key = keys[k];
  const PaletteKey* next = k + 1 < keys.size() ? &keys[k + 1] : nullptr;
  const bool blending = next != nullptr && next->ease != KeyEase::step;
  const std::size_t entries =
      blending ? std::max(key.tones.size(), next->tones.size()) : key.tones.size();
  std::size_t out = slot_tone_count(bundle, variant.colors.colorway, slot);
  if (out == 0) out = std::max<std::size_t>(std::min(entries, kTonesPerSlot), 1);

  const ResolvedTones from =
      resolve_tone_entries(bundle, variant, slot, key.tones, instances, colors);
  std::array<std::uint32_t, kTonesPerSlot> tones{};
  if (blending) {
    const ResolvedTones to =
        resolve_tone_entries(bundle, variant, slot, next->tones, instances, colors);
    const std::int64_t span = std::int64_t{next->frame} - key.frame;
    const std::int64_t into = std::clamp<std::int64_t>(std::int64_t{at} - key.frame, 0, span);
    for (std::size_t j = 0; j < out; ++j) {
      const std::uint32_t a = palette_key_tone(from, j);
      const std::uint32_t b = palette_key_tone(to, j);
      tones[j] = span > 0 ? blend_palette_keys(a, b, next->ease, into, span) : b;
    }
  } else {
    for (std::size_t j = 0; j < out; ++j) tones[j] = palette_key_tone(from, j);
  }
  const std::size_t row = slot * kTonesPerSlot;
  for (std::size_t j = 0; j < kTonesPerSlot; ++j) {
    palette.colors[row + j] = tones[std::min(j, out - 1)];
  }
  palette.tone_counts[slot] = static_cast<std::uint8_t>(out);
}

}  // namespace

ResolvedTones resolve_tone_entries(const NameplateBundle& bundle, const NameplateVariant& variant,
                                   std::size_t slot, std::span<const ToneEntry> entries,
                                   std::span<const ActiveInstance> instances,
                                   const ColorAdapter& colors) {
  ResolvedTones tones;
  tones.count = std::min(entries.size(), kTonesPerSlot);
  for (std::size_t i = 0; i < tones.count; ++i) {
    const ToneEntry& entry = entries[i];
    std::uint32_t& color = tones.colors[i];
    switch (entry.kind) {
      case ToneEntryKind::literal:
        color = entry.value;
        break;
      case ToneEntryKind::reference:
        color = palette_reference_color(bundle, variant, entry.value);
        break;
      case ToneEntryKind::program:
        color = colors(entry.value, palette_program_frame(bundle, instances, entry.value));
        break;
      case ToneEntryKind::base:
        color = palette_static_color(variant, slot * kTonesPerSlot + i);
        break;
    }
  }
  return tones;
}

void resolve_frame_palette(const NameplateBundle& bundle, const NameplateVariant& variant,
                           std::span<const ActiveInstance> instances, const ColorAdapter& colors,
                           bool palette_animation, FramePalette& palette) {
  const std::size_t statics = std::min(variant.colors.tones.size(), palette.colors.size());
  std::copy_n(variant.colors.tones.begin(), statics, palette.colors.begin());
  std::fill(palette.colors.begin() + static_cast<std::ptrdiff_t>(statics), palette.colors.end(),
            0u);
  palette.tone_counts.fill(0);
  palette.animated_slots = 0;
  if (!palette_animation) return;

  PaletteDrivers drivers;  // written before it is read: see find_palette_drivers
  find_palette_drivers(bundle, instances, drivers);
  for (std::uint32_t left = drivers.driven; left != 0; left &= left - 1) {
    const auto slot = static_cast<std::size_t>(std::countr_zero(left));
    const PaletteDriver& driver = drivers.slots[slot];
    const std::uint32_t frame = driver.instance->frame;
    if (const auto* cycle = std::get_if<PaletteCycle>(&driver.track->body)) {
      apply_palette_cycle(bundle, variant, slot, frame, *cycle, palette);
    } else {
      apply_palette_keys(bundle, variant, instances, colors, slot, frame,
                         std::get<std::vector<PaletteKey>>(driver.track->body), palette);
    }
  }
  palette.animated_slots = drivers.driven;
}

}  // namespace brisklume
