#pragma once
// How big one wearer's record must be for a loaded cosmetic bundle: the twelve counts that size
// the row (record_layout.hpp) and where the scene cuts the row's time slots and value slots into
// areas. The loader counts a bundle once its controllers are in it and its effect tables are
// filled, and the scene counts it again when it installs the asset:
//
//   bundle.wearer_record = count_wearer_record(bundle).counts;
//   const WearerLayoutResult layout = plan_wearer_record(count_wearer_record(bundle).counts);
//
// Every sum saturates, so that a hostile count fails the record's byte limit rather than
// wrapping past it.
#include <cstddef>
#include <cstdint>

#include "asset/cosmetic_bundle.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

// Reactions beyond this many take no room in a record.
inline constexpr std::size_t kMaxCountedReactions = 32;
// Linked particle clips beyond this many get no time slots.
inline constexpr std::uint64_t kMaxCountedParticleClips = 32;
// Spring links beyond this many take no room in a record (and do not swing).
inline constexpr std::uint64_t kMaxCountedSpringLinks = 16;
// Floats of one spring link in a record (tip position, then velocity), and of the spring
// header behind the links (the root matrix of the last step, then its time).
inline constexpr std::uint64_t kSpringLinkValues = 6;
inline constexpr std::uint64_t kSpringHeaderValues = 13;
// Points of one effect ring.
inline constexpr std::uint16_t kMinRingPoints = 1;
inline constexpr std::uint16_t kMaxRingPoints = 64;

// The record counts and the time-slot and value-slot areas. Flags are 0 or 1.
struct WearerRecordSizing {
  std::uint64_t script_flag = 0;        // some animation has a timeline script
  std::uint64_t effect_time_slots = 0;  // E
  std::uint64_t emote_flag = 0;
  std::uint64_t reaction_values_end = 0;  // o'
  std::uint64_t emote_time_flag = 0;
  std::uint64_t after_scripts = 0;     // g: the emote or pet time slot when there is one
  std::uint64_t pet_flag = 0;          // a pet with pet settings
  std::uint64_t emote_values_end = 0;  // o''
  std::uint64_t pet_time_flag = 0;
  std::uint64_t after_emote = 0;
  std::uint64_t controller_flag = 0;     // the controller time slot exists
  std::uint64_t after_emote_or_pet = 0;  // the controller time slot when there is one
  std::uint64_t event_flag = 0;          // some animation has an event
  std::uint64_t event_time_slot = 0;     // meaningful with event_flag only
  WearerRecordCounts counts;
  std::uint64_t reaction_values = 0;  // o
  std::uint64_t values_w = 0;         // reaction, emote and pet values
  std::uint64_t values_o = 0;         // animation values
  std::uint64_t values_n = 0;         // reaction state values
  std::uint64_t values_c = 0;         // controller animation values
  std::uint64_t values_v = 0;         // controller animation clocks
  std::uint64_t values_s = 0;         // spring links and their header; 0 without links

  friend bool operator==(const WearerRecordSizing&, const WearerRecordSizing&) = default;
};

// Reads the bundle's kind, Molang variables, reactions, effect set, animations, controllers,
// pet settings, model and spring bones. The effect set keeps no effect timers of its own, so
// counts.effect_timers is 0.
WearerRecordSizing count_wearer_record(const CosmeticBundle& bundle);

}  // namespace brisklume
