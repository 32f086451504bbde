/*
 * Cuts a wearer's row into the spans and single-float pointers the frame works on. The raw
 * sections pass through nearly unchanged, then the time slots and the value slots are each cut by
 * the slot's sections, with small helpers that clip to what the row holds. The results point into
 * the row's own storage, so writes through them change the row. The remaining functions cut the
 * effect engine's share of the values and keep the pose cache header.
 */
#include "scene/record/row_areas.hpp"

#include <algorithm>

#include "util/saturate.hpp"

namespace brisklume {

namespace {

// [first, first + length) of the area, clipped to it.
template <typename T>
std::span<T> clipped(std::span<T> area, std::uint64_t first, std::uint64_t length) {
  if (first >= area.size()) return {};
  // Comparing with the room left avoids computing first + length, which could overflow. In an area
  // of 10, first 8 and length 5 give the last 2 elements.
  const std::uint64_t room = area.size() - first;
  return area.subspan(static_cast<std::size_t>(first),
                      static_cast<std::size_t>(std::min(length, room)));
}

float* area_slot(std::span<float> area, std::uint64_t flag, std::uint64_t index) {
  if (flag == 0 || index >= area.size()) return nullptr;
  return &area[static_cast<std::size_t>(index)];
}

// [first, end) of the area, clipped; empty when end is not past first.
std::span<float> between(std::span<float> area, std::uint64_t first, std::uint64_t end) {
  return end > first ? clipped(area, first, end - first) : std::span<float>{};
}

void cut_time_slots(std::span<float> times, const RecordSections& sections, RowAreas& areas) {
  areas.effect_times = clipped(times, 0, sections.effect_time_slots);
  // The script slot sits directly behind the effects' slots, so their count is its index.
  areas.play_start = area_slot(times, sections.script_flag, sections.effect_time_slots);
  // There is one fade-out pointer; the emote takes it when the sections hold both.
  if (sections.emote) {
    areas.fade_out = area_slot(times, 1, sections.emote->time_slot);
  } else if (sections.pet) {
    areas.fade_out = area_slot(times, 1, sections.pet->time_slot);
  }
  areas.controller_time = area_slot(times, sections.controller_flag, sections.controller_time_slot);
  areas.event_time = area_slot(times, sections.event_flag, sections.event_time_slot);
}

void cut_value_slots(std::span<float> values, const RecordSections& sections, RowAreas& areas) {
  const std::uint64_t reactions_end = sections.reaction_values;
  areas.reactions = clipped(values, 0, reactions_end);
  // With 14 reaction values and an end of 17 this is floats 14 to 16; a longer tail is still cut
  // to three.
  areas.reaction_outcome = clipped(between(values, reactions_end, sections.reaction_values_end), 0,
                                   kReactionOutcomeFloats);
  // The pet's record starts behind the emote's values, or right behind the reactions' tail without
  // an emote.
  std::uint64_t pet_first = sections.reaction_values_end;
  if (sections.emote) {
    areas.emote_entry = between(values, sections.reaction_values_end, sections.emote->values_end);
    pet_first = sections.emote->values_end;
  }
  if (sections.pet) areas.play_record = between(values, pet_first, sections.pet->values_end);
  std::uint64_t first = sections.values_w;
  const auto next = [&](std::uint64_t length) {
    const std::span<float> area = clipped(values, first, length);
    // Advances by the full length even when the area was clipped, so the areas after it come out
    // empty instead of shifted onto wrong floats.
    first = saturating_add(first, length);
    return area;
  };
  areas.clip_delay_cache = next(sections.values_o);
  areas.reaction_delay_cache = next(sections.values_n);
  areas.controller_delay_cache = next(sections.values_c);
  areas.controller_clocks = next(sections.values_v);
  if (sections.springs) {
    areas.springs = clipped(values, sections.springs->start, sections.springs->length);
  }
}

}  // namespace

RowAreas row_areas(const WearerRowView& row, const RecordSections& sections) {
  RowAreas areas;
  areas.variables = row.variables;
  if (row.row != nullptr) areas.signals = row.row->signals;
  areas.controller_words = row.controller_slots;
  areas.controller_times = row.controller_slot_times;
  // Both lists are cut to the shorter one, so an index valid in one is valid in the other.
  const std::size_t one_shots = std::min(row.one_shot_ids.size(), row.one_shot_times.size());
  areas.one_shot_rules = row.one_shot_ids.first(one_shots);
  areas.one_shot_starts = row.one_shot_times.first(one_shots);
  areas.flag_bits = row.flag_bits;
  areas.pose_cache = row.channel_entries;
  cut_time_slots(row.time_slots, sections, areas);
  cut_value_slots(row.value_slots, sections, areas);
  return areas;
}

std::span<float> engine_shared_floats(const WearerRowView& row, const RecordSections& sections) {
  const std::span<float> values = row.value_slots;
  if (sections.reaction_values == 0) return values;
  // Capped because subspan must not start past the end: 14 reaction values cut 17 floats, or all
  // 10 of a 10-float area.
  const std::uint64_t cut = std::min<std::uint64_t>(
      saturating_add<std::uint64_t>(sections.reaction_values, kReactionTailFloats), values.size());
  return values.subspan(static_cast<std::size_t>(cut));
}

bool pose_cache_holds(const WearerRow& row, std::int64_t tick) {
  // The byte is needed besides the word, since a zeroed word alone would match a pose stored at
  // tick 0.
  return row.owner_byte != 0 && row.owner_word == static_cast<std::uint64_t>(tick);
}

void write_pose_cache_header(WearerRow& row, bool stored, std::int64_t tick) {
  row.owner_byte = stored ? 1 : 0;
  row.owner_word = static_cast<std::uint64_t>(tick);
}

void clear_pose_cache_header(WearerRow& row) {
  write_pose_cache_header(row, false, 0);
}

}  // namespace brisklume
