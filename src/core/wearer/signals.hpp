#pragma once
// Owner signals per wearer: each frame the host reports the 23 owner signals of a wearer and a
// word of event bits, and update_wearer_signals folds them into the signal block of the wearer's
// row: the last value of every signal, when each on/off signal last changed, a combat window
// opened by hits and a jump state. The host can pin any channel of one wearer with
// set_signal_override.
//
// Values are cleaned rather than refused: an on/off channel is 1 when its value is at least 0.5
// and 0 otherwise (NaN included); a number channel that is NaN or infinite reads 0.
#include <cstdint>
#include <optional>
#include <span>

#include "util/owner_query.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

// Event bits of an update.
inline constexpr std::uint32_t kSignalHitEvents = 0x3;     // bits 0 and 1
inline constexpr std::uint32_t kSignalResetEvents = 0x3c;  // bits 2 to 5
inline constexpr std::uint32_t kSignalJumpEvent = 0x40;    // bit 6

// A hit keeps the wearer in combat this long.
inline constexpr float kCombatWindowSeconds = 10.0f;
// A jump lasts at least this long before landing ends it.
inline constexpr float kMinJumpSeconds = 0.1f;

// Pins `channel` of the target's signals to `value`, or releases it when the value is NaN.
// False, changing nothing, when the channel is not one of the 23.
bool set_signal_override(WearerRecordStore& store, std::uint64_t target, std::uint32_t channel,
                         float value);

// Finds or creates the wearer's row in the table, refreshes and rebases it, then updates its
// signal block at the store's clock. None, touching nothing, when the table id is stale.
std::optional<WearerRowView> update_wearer_signals(WearerRecordStore& store, WearerTableId id,
                                                   std::uint64_t wearer,
                                                   std::span<const float, kOwnerQueryCount> values,
                                                   std::uint32_t events);

}  // namespace brisklume
