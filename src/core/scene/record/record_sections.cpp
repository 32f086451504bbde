/*
 * Copies the counts of a wearer record into the words that cut a row and derives the optional
 * areas: emote and pet exist only with their flag, springs only with a nonzero length.
 */
#include "scene/record/record_sections.hpp"

#include "util/saturate.hpp"

namespace brisklume {

RecordSections record_sections_of(const WearerRecordSizing& sizing) {
  RecordSections sections;
  sections.script_flag = sizing.script_flag;
  sections.effect_time_slots = sizing.effect_time_slots;
  sections.controller_flag = sizing.controller_flag;
  sections.after_scripts = sizing.after_scripts;
  sections.event_flag = sizing.event_flag;
  sections.event_time_slot = sizing.event_time_slot;
  sections.controller_time_slot = sizing.after_emote_or_pet;
  sections.reaction_values_end = sizing.reaction_values_end;
  if (sizing.emote_flag != 0) {
    sections.emote = RecordSectionEntry{sizing.after_scripts, sizing.emote_values_end};
  }
  sections.reaction_values = sizing.reaction_values;
  sections.values_w = sizing.values_w;
  sections.values_o = sizing.values_o;
  sections.values_n = sizing.values_n;
  sections.values_c = sizing.values_c;
  sections.values_v = sizing.values_v;
  if (sizing.values_s != 0) {
    // values_w is an end and the other four are lengths, so the sum is where the springs begin:
    // 29, 5, 15, 0 and 2 give 51. An overflowing sum stays at the maximum instead of wrapping to a
    // low start inside the row.
    const std::uint64_t start = saturating_add(
        saturating_add(
            saturating_add(saturating_add(sizing.values_w, sizing.values_o), sizing.values_n),
            sizing.values_c),
        sizing.values_v);
    sections.springs = RecordValueArea{start, sizing.values_s};
  }
  if (sizing.pet_flag != 0) {
    sections.pet = RecordSectionEntry{sizing.after_emote, sizing.values_w};
  }
  return sections;
}

}  // namespace brisklume
