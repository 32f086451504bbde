#pragma once
// The emote of one slot from frame to frame: whether the wearer's play goes on, starts anew, is
// held or fades out, kept in the emote entry of the wearer's row and a fade-out start time beside
// it, and why the host should stop it (the interruption flags). The result is the slot's
// EmoteStateInput for write_emote_state (emote_state.hpp):
//
//   const RowAreas areas = row_areas(row, slot.asset->record_sections);
//   emote.interruptions = emote_interruption_flags(areas.signals, bundle.rules, signal_bits);
//   EmoteStateInput input = emote_state_input(emote, areas.emote_entry, areas.fade_out);
//
// An entry shorter than kEmoteEntryFloats, or no fade-out float (null), has no emote: the input is
// EmoteInputKind::nothing and nothing is written. Times are the row's relative seconds.
#include <cstdint>
#include <optional>
#include <span>

#include "asset/cosmetic_bundle.hpp"
#include "scene/animate/emote_state.hpp"
#include "scene/record/asset_slot.hpp"

namespace brisklume {

// Interruption flags: bit 2 with any of the others.
inline constexpr std::uint32_t kEmoteInterrupted = 1u << 2;
inline constexpr std::uint32_t kEmoteStopMoving = 1u << 4;
inline constexpr std::uint32_t kEmoteStopSprinting = 1u << 5;
inline constexpr std::uint32_t kEmoteStopCrouching = 1u << 6;
inline constexpr std::uint32_t kEmoteStopFalling = 1u << 7;
inline constexpr std::uint32_t kEmoteStopGliding = 1u << 8;
inline constexpr std::uint32_t kEmoteStopSwimming = 1u << 9;
inline constexpr std::uint32_t kEmoteStopSleeping = 1u << 10;
inline constexpr std::uint32_t kEmoteStopHit = 1u << 11;

// The event bit of the wearer's signal bits that stops an emote (a hit).
inline constexpr std::uint32_t kEmoteStopHitEvent = 1u << 1;

// An age that falls back by more than this restarts the play.
inline constexpr float kEmoteRestartSeconds = 0.001f;

// The rules of the slot's emote: the bundle's for an emote whose row keeps an emote entry, the
// defaults for every other slot.
EmoteRules slot_emote_rules(const AssetSlot& slot);

// The flags raised by the wearer's signal block (`signals`, where a signal counts when its value
// is at least 0.5; a block too short for a signal leaves it off) against the emote's rules.
std::uint32_t emote_interruption_flags(std::span<const float> signals, const EmoteRules& rules,
                                       std::uint32_t signal_bits);

// The slot's play in this frame: the requested clip, a pet role's clip or the slot's own.
struct EmotePlay {
  std::uint64_t clip = 0;
  float age = 0.0f;        // seconds since it started
  bool requested = false;  // from the wearer's play request
};

struct EmoteFrame {
  std::optional<EmotePlay> play;
  bool hold = false;  // the wearer's hold flag
  EmotePlacement placement;
  bool missing_variable = false;
  std::uint32_t interruptions = 0;
  float now = 0.0f;
};

// Advances the entry and the fade-out start by one frame and says what to show.
EmoteStateInput emote_state_input(const EmoteFrame& frame, std::span<float> entry, float* fade_out);

// Records in the entry that a held emote's pose was stored at `now`: later held frames restore it.
void freeze_held_emote(std::span<float> entry, float now);

}  // namespace brisklume
