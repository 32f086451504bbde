#pragma once
// The signal block of a wearer's row and the host's signal overrides. The block keeps, relative
// to the row's base time, when each on/off owner signal last changed, the last value of all 23
// signals, the combat window and the jump state; update_wearer_signals (signals.hpp) fills it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <vector>

#include "util/owner_query.hpp"
#include "wearer/wearer_index.hpp"

namespace brisklume {

inline constexpr std::size_t kSignalBlockFloats = 44;
// Elements 0..17: edge times of the 18 on/off channels (channels 0..16, then 21).
inline constexpr std::size_t kSignalEdgeSlots = 18;
// Elements 18..40: the last value of channels 0..22.
inline constexpr std::size_t kSignalValuesStart = 18;
// Time of the last hit; NaN while no combat window is open.
inline constexpr std::size_t kSignalCombatStart = 41;
// When the running jump began; NaN while not jumping.
inline constexpr std::size_t kSignalJumpStart = 42;
// When a jump last began or ended.
inline constexpr std::size_t kSignalJumpChange = 43;

// Channels the update treats specially.
inline constexpr std::size_t kChannelIsInWater = 3;
inline constexpr std::size_t kChannelIsHurt = 7;
inline constexpr std::size_t kChannelIsGliding = 8;
inline constexpr std::size_t kChannelIsFlying = 9;
inline constexpr std::size_t kChannelIsOnGround = 11;
inline constexpr std::size_t kChannelIsRiding = 12;
inline constexpr std::size_t kChannelIsInCombat = 15;
inline constexpr std::size_t kChannelIsInOcean = 21;

using SignalBlock = std::array<float, kSignalBlockFloats>;

// Which channels are on/off (the others are numbers), as a flat table for the per-frame loops.
inline constexpr std::array<bool, kOwnerQueryCount> kSignalIsOnOff = [] {
  std::array<bool, kOwnerQueryCount> on_off{};
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) {
    on_off[c] = kOwnerQueries[c].kind == OwnerQueryKind::flag;
  }
  return on_off;
}();

// The edge slot of an on/off channel; number channels have none.
constexpr bool signal_has_edge(std::size_t channel) {
  return channel < kOwnerQueryCount && kSignalIsOnOff[channel];
}
constexpr std::size_t signal_edge_slot(std::size_t channel) {
  return channel == kChannelIsInOcean ? kSignalEdgeSlots - 1 : channel;
}

// Elements 0..17 and 41..43 are times and move with the row's base time.
constexpr bool signal_element_is_time(std::size_t element) {
  return element < kSignalEdgeSlots || element >= kSignalCombatStart;
}

// One wearer's pinned channels: NaN means the host's own value is used.
struct SignalOverrides {
  std::uint64_t target = 0;
  std::array<float, kOwnerQueryCount> values{};
};

// The overrides of a store, at most one record per target, found by one hash lookup.
class SignalOverrideList {
 public:
  const SignalOverrides* find(std::uint64_t target) const;
  // Sets one channel (channel below kOwnerQueryCount); NaN clears it, and a record whose channels
  // are all clear is removed, the last record taking its place.
  void set(std::uint64_t target, std::size_t channel, float value);
  // Removes the target's record, keeping the order of the others.
  void remove(std::uint64_t target);
  const std::vector<SignalOverrides>& records() const { return records_; }

 private:
  std::vector<SignalOverrides> records_;
  WearerIndex positions_;
};

// A new row's block: every time 0, every value 0, no combat window and no jump.
SignalBlock initial_signal_block();
// After the clock went back: the times restart and combat and jumping end, the values stay.
void reset_signal_block(std::span<float, kSignalBlockFloats> block);

}  // namespace brisklume
