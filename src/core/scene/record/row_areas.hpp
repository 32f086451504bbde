#pragma once
// Every area of a wearer's row that the frame reads or writes for one slot, named once. The row
// store cuts a row into its raw sections (variables, controller words and times, one-shots,
// time slots, value slots, flag bits, channel entries); the slot's RecordSections cut the time
// slots and value slots further. Every Part of the frame takes its areas from here:
//
//   const RowAreas areas = row_areas(row, slot.asset->record_sections);
//   if (areas.event_time != nullptr) previous = *areas.event_time;
//   std::span<float> states = areas.reactions;            // 6 floats per rule, then the warp
//
// The sections come from a bundle or from loose documents and the row from a table that may
// have been planned with larger stored counts, so nothing here trusts them: an area that does
// not lie within the row is clipped to what does (an empty span when nothing does) and a single
// float beyond the row is null. Reading an area never goes past the row.
//
// Time slots, in this order: the effect engine's times, the play-start float (with the script
// flag), the emote's or the pet's fade-out time, the controller time float (with the
// controller flag) and the event-time float (with the event flag).
//
// Value slots, in this order: the reaction states with the speed-warp floats (n floats), the
// stored reaction outcome (3), the emote entry (12), the pet's play record (17), the clip's
// delay cache (5), the reactions' delay cache (5 + 5 per rule), the controllers' delay cache,
// their animation clocks and the springs (6 per link, then a 13-float header). The value slots are
// also the shared float area the effect engine is handed: engine_shared_floats cuts the first n + 3
// floats, the reactions' own, off it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "scene/record/record_sections.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

// Floats of one rule's state in the reaction area.
inline constexpr std::size_t kReactionStateFloats = 6;
// The speed-warp floats after the rule states: the extra time and the elapsed time it was
// last updated at.
inline constexpr std::size_t kSpeedWarpFloats = 2;
// The stored reaction outcome: the palette index (-1: none), the active mask's low and high 16
// bits. The fired mask is not kept.
inline constexpr std::size_t kReactionOutcomeFloats = 3;
// The reaction states and the outcome that follow them are the reactions' own part of the
// shared float area.
inline constexpr std::size_t kReactionTailFloats = kReactionOutcomeFloats;
inline constexpr std::size_t kEmoteEntryFloats = 12;
inline constexpr std::size_t kPlayRecordFloats = 17;
// The reactions' delay cache: a header of one cache entry, then one entry per rule.
inline constexpr std::size_t kReactionDelayHeaderFloats = 5;
inline constexpr std::size_t kReactionDelayFloatsPerRule = 5;

struct RowAreas {
  // The row's own sections.
  std::span<float> variables;
  std::span<float> signals;  // the 44 signal floats of the row header
  std::span<std::uint32_t> controller_words;
  std::span<float> controller_times;
  std::span<std::uint32_t> one_shot_rules;  // the ActivePlay table: rule index, or free
  std::span<float> one_shot_starts;         // and its start times, as long as the rules
  std::span<std::uint32_t> flag_bits;
  // The pose cache: three floats per channel target, with its header in the row header.
  std::span<WearerChannelEntry> pose_cache;

  // Cut from the time slots.
  std::span<float> effect_times;
  float* play_start = nullptr;  // relative start of the last played clip
  float* fade_out = nullptr;    // the emote's or pet's fade-out start; minus infinity: none
  float* controller_time = nullptr;
  float* event_time = nullptr;  // the time up to which events were stepped

  // Cut from the value slots (the shared float area).
  std::span<float> reactions;         // 6 per rule, then the speed-warp floats when some has one
  std::span<float> reaction_outcome;  // kReactionOutcomeFloats, or none
  std::span<float> emote_entry;
  std::span<float> play_record;  // a pet's placement entry
  std::span<float> clip_delay_cache;
  std::span<float> reaction_delay_cache;
  std::span<float> controller_delay_cache;
  std::span<float> controller_clocks;
  std::span<float> springs;  // per link its tip and velocity, then the last step's root and time
};

// Cuts the row along the sections.
RowAreas row_areas(const WearerRowView& row, const RecordSections& sections);

// The shared float area as the effect engine gets it: without its first min(n + 3, length)
// floats, n being the reaction floats of the sections; all of it when n is 0.
std::span<float> engine_shared_floats(const WearerRowView& row, const RecordSections& sections);

// The pose cache header in the row's owner word and byte: the update tick the pose was stored
// in and whether a throttled wearer stored it. The store zeroes the word but keeps the byte when
// the clock resets a row, so the step clears the header of a fresh row before it reads it.
bool pose_cache_holds(const WearerRow& row, std::int64_t tick);
void write_pose_cache_header(WearerRow& row, bool stored, std::int64_t tick);
void clear_pose_cache_header(WearerRow& row);

}  // namespace brisklume
