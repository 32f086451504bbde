#pragma once
// Where the frame finds each area of a wearer's row for one slot. A row's time slots and value
// slots are flat lists; these words cut them into the areas of the effects, the reactions, the
// emote or pet, the animations and the controllers. An installed bundle takes them from its
// record count:
//
//   slot.asset->record_sections = record_sections_of(count_wearer_record(bundle));
//
// Flags are 0 or 1; an area whose flag is 0 takes no slot.
#include <cstdint>
#include <optional>

#include "asset/record_counts.hpp"

namespace brisklume {

// An area that only an emote or a pet keeps: its time slot and where its values end.
struct RecordSectionEntry {
  std::uint64_t time_slot = 0;
  std::uint64_t values_end = 0;

  friend bool operator==(const RecordSectionEntry&, const RecordSectionEntry&) = default;
};

// A run of value slots: where it starts and how many slots it holds.
struct RecordValueArea {
  std::uint64_t start = 0;
  std::uint64_t length = 0;

  friend bool operator==(const RecordValueArea&, const RecordValueArea&) = default;
};

struct RecordSections {
  // Time slots: the effects' first, then a script slot, the emote or pet slot, the controller
  // slot and the event slot, each present only with its flag.
  std::uint64_t script_flag = 0;
  std::uint64_t effect_time_slots = 0;
  std::uint64_t controller_flag = 0;
  std::uint64_t after_scripts = 0;  // the emote or pet time slot when there is one
  std::uint64_t event_flag = 0;
  std::uint64_t event_time_slot = 0;
  std::uint64_t controller_time_slot = 0;  // meaningful with controller_flag only
  std::uint64_t reaction_values_end = 0;   // the reactions' values with their tail
  std::optional<RecordSectionEntry> emote;
  // The springs' value slots, behind every other value area: 6 per link (tip position, then
  // velocity), then a 13-value header. None for a bundle without spring links.
  std::optional<RecordValueArea> springs;
  // Value slots, one area after another: the reactions', emote's and pet's (ending at
  // values_w), the animations', the reaction states', the controller animations' and their
  // clocks.
  std::uint64_t reaction_values = 0;
  std::uint64_t values_w = 0;
  std::uint64_t values_o = 0;
  std::uint64_t values_n = 0;
  std::uint64_t values_c = 0;
  std::uint64_t values_v = 0;
  std::optional<RecordSectionEntry> pet;

  friend bool operator==(const RecordSections&, const RecordSections&) = default;
};

RecordSections record_sections_of(const WearerRecordSizing& sizing);

}  // namespace brisklume
