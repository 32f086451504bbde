/*
 * Turns the frame's effect records into ring samples and quads. A record names its wearer's table
 * by index and generation, so the row is looked up afresh before use, and a record whose row is
 * gone contributes nothing. Drawing samples the rings first, refreshes the tone cache, groups the
 * records by slot in the scene's scratch and then walks slots, effects and wearers into one sink.
 * The prepared wearers hold pointers and spans into table rows, frame matrices and cached tone
 * lists, so these must stay put until the sink has taken the last quad.
 */
#include "scene/effects/scene_effects.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "effects/draw/effect_colors.hpp"
#include "effects/draw/particle_quads.hpp"
#include "model/attach_points.hpp"
#include "scene/record/row_areas.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// A wearer's own records go back at most this far before the row was first seen.
constexpr float kFirstSeenLead = 0.25f;

const EffectSet* installed_effects(const Scene& scene, std::size_t slot) {
  if (slot >= scene.slots.size() || !scene.slots[slot].asset) return nullptr;
  const SharedCosmeticBundle& bundle = scene.slots[slot].asset->shared_bundle;
  return bundle ? &bundle->effects : nullptr;
}

WearerTable* slot_table(Scene& scene, std::size_t slot) {
  if (slot >= scene.slots.size()) return nullptr;
  const SlotWearerTable& handle = scene.slots[slot].wearer_table;
  if ((handle.present & 1u) == 0) return nullptr;
  return find_wearer_table(scene.wearers, {handle.index, handle.generation});
}

// The generation in the record tells a stale table from a new one at the same index. The table is
// checked before the row search, and a missing table and a missing row both come back as nullopt.
std::optional<WearerRowView> record_row(Scene& scene, const EffectWearerRecord& record) {
  const WearerTableId id{record.table_index, record.table_generation};
  if (find_wearer_table(scene.wearers, id) == nullptr) return std::nullopt;
  return find_wearer_row(scene.wearers, id, record.wearer_id);
}

std::span<const EffectMatrix> matrix_range(const Scene& scene, std::uint64_t first,
                                           std::uint64_t end) {
  const std::uint64_t size = scene.effect_matrices.size();
  // Clamping first to the size keeps the bounds of the clamp below in order. With 20 matrices, a
  // range of 18 to 25 yields the last two, and a range starting at 30 yields an empty span.
  first = std::min(first, size);
  end = std::clamp(end, first, size);
  return std::span(scene.effect_matrices)
      .subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first));
}

EffectWearer effect_wearer(const Scene& scene, std::size_t record_index, const WearerRowView& row) {
  const EffectWearerRecord& record = scene.effect_records[record_index];
  EffectWearer wearer;
  wearer.slot_area = row.effect_area;
  // The engine keeps its instances in the slot's effect time slots; read them where it wrote.
  wearer.effect_state =
      row_areas(row, scene.slots[record.slot].asset->record_sections).effect_times;
  // These are addresses inside the table row, not copies, so the wearer is usable only while the
  // row stays where it is.
  wearer.signals = &row.row->signals;
  wearer.restart_mark = &row.row->owner_time;
  wearer.origin = row.base_time;
  // Times are relative to the row's base time and are subtracted before narrowing to float, so a
  // large scene clock does not cost precision in the small difference.
  wearer.now = narrow_to_float(scene.clock - row.base_time);
  // With a base time of 8 and a first sighting at 10, the floor is 2 - 0.25 = 1.75. A record time
  // of 1.9 raises it to 1.9, while one of 1.2 leaves it alone.
  float floor = narrow_to_float(row.first_seen - row.base_time) - kFirstSeenLead;
  if (record_index < scene.effect_record_times.size()) {
    floor = nan_max(floor, scene.effect_record_times[record_index]);
  }
  wearer.time_floor = floor;
  wearer.root = record.root;
  const std::uint64_t first = record.first_matrix;
  // The record's matrices lie in one run, attach matrices first. With ten attach slots and a
  // locator_count of 14, the first ten go to attach_matrices and the other four to
  // locator_matrices; a count of 6 leaves the locators empty.
  const std::uint64_t attach_end =
      first + std::min<std::uint64_t>(record.locator_count, kAttachSlotCount);
  wearer.attach_matrices = matrix_range(scene, first, attach_end);
  wearer.locator_matrices = matrix_range(scene, attach_end, first + record.locator_count);
  wearer.seed = record.seed;
  wearer.time_offset = record.time_offset;
  return wearer;
}

// The record's colour key with the wearer's colours as they are now: a host may set them
// between the frame and the draw, and they count from the draw that follows.
ToneCacheKey tone_key(const EffectWearerRecord& record, const EffectColors* colors,
                      std::size_t colorways) {
  std::optional<std::int64_t> palette;
  // An override wins even when it is out of range: with 4 colorways, an override of 7 leaves the
  // key at -1 and does not fall back to the wearer's own colorway.
  if (record.palette_override) {
    palette = *record.palette_override;
  } else if (colors != nullptr && colors->has_colorway != 0) {
    palette = colors->colorway;
  }
  ToneCacheKey key{.slot = record.slot};
  if (palette && *palette >= 0 && static_cast<std::uint64_t>(*palette) < colorways) {
    key.colorway_key = *palette;
  }
  // The wearer id enters the key only with custom colours. Wearers without them therefore share
  // one list per slot and colorway.
  if (colors != nullptr && !colors->pairs.empty()) {
    key.custom_colors = 1;
    key.wearer_id = record.wearer_id;
  }
  return key;
}

std::span<const std::uint32_t> record_tones(Scene& scene, const EffectWearerRecord& record) {
  const CosmeticBundle& bundle = *scene.slots[record.slot].asset->shared_bundle;
  const EffectColors* colors = scene.effect_colors.find(record.wearer_id);
  const ToneCacheKey key = tone_key(record, colors, bundle.palette.colorways.size());
  if (const std::vector<std::uint32_t>* cached = scene.tone_cache.find(key)) return *cached;
  ColorwayChoice choice;
  // A key of -1, or one too large for the 16-bit choice, leaves the default choice in place.
  if (key.colorway_key >= 0 && key.colorway_key <= UINT16_MAX) {
    choice = {true, static_cast<std::uint16_t>(key.colorway_key)};
  }
  std::span<const CustomColor> custom;
  // custom_colors is set only when colors is non-null, so the flag also guards this dereference.
  if (key.custom_colors != 0) custom = colors->pairs;
  std::vector<std::uint32_t>& tones = scene.tone_cache.add(key);
  write_effect_tone_list(bundle.palette, choice, custom, tones);
  return tones;
}

// Groups the frame's records by slot, keeping their processing order within a slot, and
// prepares each drawn one once: its wearer record, its times and anchors and, unless only
// counting (colours never change the count), its tone list.
void prepare_draw_wearers(Scene& scene, bool count_only) {
  EffectDrawScratch& scratch = scene.effect_draw;
  const std::size_t slots = scene.slots.size();
  const auto installed = [&](const EffectWearerRecord& record) {
    return installed_effects(scene, record.slot) != nullptr;
  };
  // Counted into the slot after each record's own, so that after the prefix sums each entry is
  // where its slot starts; placing the wearers then moves it to where its slot ends.
  scratch.slot_ends.assign(slots + 1, 0);
  // Two, zero and three records in three slots count as 0, 2, 0, 3 and sum to 0, 2, 2, 5.
  // Placement advances the first three entries to 2, 2, 5, which slot_wearers reads as the ranges
  // 0-2, 2-2 and 2-5.
  for (const EffectWearerRecord& record : scene.effect_records) {
    if (installed(record)) ++scratch.slot_ends[record.slot + 1];
  }
  for (std::size_t slot = 1; slot <= slots; ++slot) {
    scratch.slot_ends[slot] += scratch.slot_ends[slot - 1];
  }
  scratch.wearers.resize(scratch.slot_ends[slots]);
  for (std::size_t r = 0; r < scene.effect_records.size(); ++r) {
    const EffectWearerRecord& record = scene.effect_records[r];
    if (!installed(record)) continue;
    EffectDrawWearer& drawn = scratch.wearers[scratch.slot_ends[record.slot]++];
    const EffectSet& set = *installed_effects(scene, record.slot);
    drawn.particles = record.particles_on != 0 && !set.particles.empty() && !set.emitters.empty();
    drawn.trails = record.trails_on != 0 && !set.trails.empty();
    const std::optional<WearerRowView> row =
        drawn.particles || drawn.trails ? record_row(scene, record) : std::nullopt;
    // The entry was already counted into its slot's range, so it stays there with both flags off.
    // Clearing them also matters because the scratch is reused and still holds values from earlier
    // draws.
    if (!row) {
      drawn.particles = drawn.trails = false;
      continue;
    }
    drawn.wearer = effect_wearer(scene, r, *row);
    if (!count_only) drawn.wearer.tones = record_tones(scene, record);
  }
}

std::span<const EffectDrawWearer> slot_wearers(const EffectDrawScratch& scratch, std::size_t slot) {
  const std::size_t begin = slot == 0 ? 0 : scratch.slot_ends[slot - 1];
  return std::span(scratch.wearers).subspan(begin, scratch.slot_ends[slot] - begin);
}

// Walks the live rows of the tables rather than the frame's records, so rings of wearers without a
// record this frame move with the origin too.
void shift_all_rings(Scene& scene, Vec3 shift) {
  for (std::size_t slot = 0; slot < scene.slots.size(); ++slot) {
    const EffectSet* set = installed_effects(scene, slot);
    WearerTable* table = slot_table(scene, slot);
    if (set == nullptr || table == nullptr) continue;
    for (std::uint32_t r = 0; r < table->rows.size(); ++r) {
      if (!table->rows[r].live) continue;
      shift_wearer_rings(*set, wearer_row_view(*table, r, scene.clock).effect_area, shift);
    }
  }
}

}  // namespace

void sample_effect_rings(Scene& scene, const EffectView& view) {
  // The flag is cleared when the clock next advances. Until then a further call does nothing, so
  // an origin shift is applied once per frame and one passed in a later view of the same frame is
  // ignored.
  if (scene.rings_sampled) return;
  scene.rings_sampled = true;
  const Vec3 shift = view.origin_shift;
  const bool all_finite =
      std::all_of(shift.begin(), shift.end(), [](float v) { return std::isfinite(v); });
  // A shift with a NaN or infinite component is dropped whole, and a zero shift skips the walk.
  // Shifting comes before sampling so that new samples join rings already in the current origin.
  if (all_finite && shift != Vec3{0, 0, 0}) shift_all_rings(scene, shift);

  for (std::size_t r = 0; r < scene.effect_records.size(); ++r) {
    const EffectWearerRecord& record = scene.effect_records[r];
    const EffectSet* set = installed_effects(scene, record.slot);
    if (set == nullptr || (record.particles_on == 0 && record.trails_on == 0)) continue;
    const std::optional<WearerRowView> row = record_row(scene, record);
    if (!row) continue;
    sample_wearer_rings(*set, effect_wearer(scene, r, *row));
  }
}

// Counting still samples the rings and so changes the scene; it skips the tone lists and the error
// check.
EffectDrawResult draw_effect_geometry(Scene& scene, const EffectView& view, std::span<float> out,
                                      bool count_only) {
  sample_effect_rings(scene, view);
  // Must come before the wearers are prepared: emptying the cache later would let lists be
  // rewritten while prepared wearers still view them.
  scene.tone_cache.refresh(scene.palette_stamp);
  prepare_draw_wearers(scene, count_only);
  const EffectDrawScratch& scratch = scene.effect_draw;
  EffectQuadSink sink(out, count_only);
  std::uint64_t texture_base = 0;
  for (std::size_t slot = 0; slot < scene.slots.size(); ++slot) {
    const EffectSet* set = installed_effects(scene, slot);
    if (set == nullptr) continue;
    const std::span<const EffectDrawWearer> wearers = slot_wearers(scratch, slot);
    const std::size_t particles = set->particles.size();
    const std::size_t effects = particles + set->trails.size();
    for (std::size_t e = 0; e < effects; ++e) {
      // Texture numbers run through the installed slots, particles before trails. If slot 0 has 3
      // particles and 2 trails, its first trail is 3 and slot 1 starts at 5. The base advances
      // even when a slot has no wearers, so the numbers do not depend on who is drawn.
      const auto texture = static_cast<std::uint32_t>(texture_base + e);
      const bool is_particle = e < particles;
      for (const EffectDrawWearer& drawn : wearers) {
        if (is_particle && drawn.particles) {
          draw_particle_effect({*set, e, texture, drawn.wearer, view}, sink, scene.effect_molang);
        } else if (!is_particle && drawn.trails) {
          draw_trail({*set, e - particles, texture, drawn.wearer, view}, sink);
        }
      }
    }
    texture_base += effects;
  }
  EffectDrawResult result;
  result.quads = sink.count();
  // Compares whole quads, so a partial quad's worth of floats at the end of out counts as no room.
  // The count must include quads that did not fit, which lets the message state the size needed.
  if (!count_only && out.size() / kEffectQuadFloats < result.quads) {
    result.error = "out holds " + std::to_string(out.size()) + " floats, the frame needs " +
                   std::to_string(result.quads * kEffectQuadFloats);
  }
  return result;
}

bool break_rings(Scene& scene, std::uint64_t wearer_id) {
  bool any = false;
  for (std::size_t slot = 0; slot < scene.slots.size(); ++slot) {
    const EffectSet* set = installed_effects(scene, slot);
    const SlotWearerTable& handle =
        slot < scene.slots.size() ? scene.slots[slot].wearer_table : SlotWearerTable{};
    if (set == nullptr || slot_table(scene, slot) == nullptr) continue;
    const std::optional<WearerRowView> row =
        find_wearer_row(scene.wearers, {handle.index, handle.generation}, wearer_id);
    if (!row || set->anchor_keys.empty()) continue;
    for (std::size_t s = 0; s < set->anchor_keys.size(); ++s) {
      if (const std::optional<EffectSlotView> view =
              effect_output_view(*set, row->effect_area, s)) {
        // The call stands left of the || so that it runs for every ring; the other way round, the
        // first true result would stop the remaining rings from being broken.
        any = break_ring(*view) || any;
      }
    }
  }
  return any;
}

}  // namespace brisklume
