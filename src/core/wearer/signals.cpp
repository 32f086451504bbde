#include "wearer/signals.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"

namespace brisklume {
namespace {

using SignalValues = std::array<float, kOwnerQueryCount>;

// The on/off channels as bits; per channel, all bits set when the channel is on/off; and each
// channel's own bit.
constexpr std::uint32_t kOnOffBits = [] {
  std::uint32_t bits = 0;
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) {
    if (kSignalIsOnOff[c]) bits |= std::uint32_t{1} << c;
  }
  return bits;
}();
constexpr std::array<std::uint32_t, kOwnerQueryCount> kOnOffMasks = [] {
  std::array<std::uint32_t, kOwnerQueryCount> masks{};
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) masks[c] = kSignalIsOnOff[c] ? ~0u : 0u;
  return masks;
}();
constexpr std::array<std::uint32_t, kOwnerQueryCount> kChannelBits = [] {
  std::array<std::uint32_t, kOwnerQueryCount> bits{};
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) bits[c] = std::uint32_t{1} << c;
  return bits;
}();

// A value cleaned for its channel. It picks between the two cleaned forms by a mask instead of
// branching, so that the compiler can clean several channels at once.
float cleaned_value(float v, std::size_t channel) {
  const auto on_off = std::bit_cast<std::uint32_t>(v >= 0.5f ? 1.0f : 0.0f);
  const auto number = std::bit_cast<std::uint32_t>(std::isfinite(v) ? v : 0.0f);
  const std::uint32_t mask = kOnOffMasks[channel];
  return std::bit_cast<float>((on_off & mask) | (number & ~mask));
}

// The host's values, pinned where overridden, cleaned.
SignalValues effective_values(std::span<const float, kOwnerQueryCount> host,
                              const SignalOverrides* overrides) {
  SignalValues values;
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) values[c] = cleaned_value(host[c], c);
  if (overrides != nullptr) {
    for (std::size_t c = 0; c < kOwnerQueryCount; ++c) {
      const float pinned = overrides->values[c];
      if (!std::isnan(pinned)) values[c] = cleaned_value(pinned, c);
    }
  }
  return values;
}

// Bit c set when channel c differs from the value the block holds, without a branch per
// channel.
std::uint32_t changed_channels(const SignalValues& values, const SignalBlock& block) {
  std::uint32_t changed = 0;
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) {
    const bool differs = values[c] != block[kSignalValuesStart + c];
    changed |= kChannelBits[c] & (0u - static_cast<std::uint32_t>(differs));
  }
  return changed;
}

struct CombatState {
  float value = 0.0f;
  float edge_time = 0.0f;
};

// Opens, holds or closes the combat window. A closing window changes the channel at the moment
// it ran out, even when the update comes later.
CombatState update_combat(SignalBlock& block, const SignalValues& values, std::uint32_t events,
                          float now, const SignalOverrides* overrides) {
  float& combat_start = block[kSignalCombatStart];
  const bool hurt_rises =
      values[kChannelIsHurt] == 1.0f && block[kSignalValuesStart + kChannelIsHurt] != 1.0f;
  if ((events & kSignalHitEvents) != 0 || hurt_rises) combat_start = now;
  CombatState state{0.0f, now};
  if ((events & kSignalResetEvents) != 0) {
    combat_start = kNaN;
  } else if (!std::isnan(combat_start)) {
    if (now - combat_start < kCombatWindowSeconds) {
      state.value = 1.0f;
    } else {
      state.edge_time = nan_min(combat_start + kCombatWindowSeconds, now);
      combat_start = kNaN;
    }
  }
  if (overrides != nullptr && !std::isnan(overrides->values[kChannelIsInCombat])) {
    state.value = overrides->values[kChannelIsInCombat] >= 0.5f ? 1.0f : 0.0f;
    state.edge_time = now;
  }
  return state;
}

void update_jump(SignalBlock& block, const SignalValues& values, std::uint32_t events, float now) {
  float& jump_start = block[kSignalJumpStart];
  const bool running = !std::isnan(jump_start);
  const bool blocked = values[kChannelIsInWater] == 1.0f || values[kChannelIsRiding] == 1.0f ||
                       values[kChannelIsGliding] == 1.0f || values[kChannelIsFlying] == 1.0f;
  bool ends = false;
  if ((events & kSignalJumpEvent) != 0) {
    if (!blocked) {
      jump_start = now;
      if (!running) block[kSignalJumpChange] = now;
    } else {
      ends = running;
    }
  } else if (running) {
    const bool landed = values[kChannelIsOnGround] == 1.0f && now - jump_start >= kMinJumpSeconds;
    ends = (events & kSignalResetEvents) != 0 || blocked || landed;
  }
  if (ends) {
    jump_start = kNaN;
    block[kSignalJumpChange] = now;
  }
}

}  // namespace

bool set_signal_override(WearerRecordStore& store, std::uint64_t target, std::uint32_t channel,
                         float value) {
  if (channel >= kOwnerQueryCount) return false;
  store.overrides.set(target, channel, value);
  return true;
}

std::optional<WearerRowView> update_wearer_signals(WearerRecordStore& store, WearerTableId id,
                                                   std::uint64_t wearer,
                                                   std::span<const float, kOwnerQueryCount> host,
                                                   std::uint32_t events) {
  std::optional<WearerRowView> view = refresh_wearer_row(store, id, wearer);
  if (!view) return view;  // the same object on every path, so that it is built in place
  const float now = view->relative_time;
  SignalBlock& block = view->row->signals;
  const SignalOverrides* overrides = store.overrides.find(wearer);
  SignalValues values = effective_values(host, overrides);
  // The channels are compared before the combat channel is set and that channel's bit is put in
  // on its own: comparing them after would read the values back in wide loads that wait for the
  // one-float store to land.
  std::uint32_t changed = changed_channels(values, block);
  const CombatState combat = update_combat(block, values, events, now, overrides);
  values[kChannelIsInCombat] = combat.value;
  constexpr std::uint32_t kCombatBit = kChannelBits[kChannelIsInCombat];
  const bool combat_differs = combat.value != block[kSignalValuesStart + kChannelIsInCombat];
  changed =
      (changed & ~kCombatBit) | (kCombatBit & (0u - static_cast<std::uint32_t>(combat_differs)));
  // Few on/off channels change in a frame: walk their bits.
  for (changed &= kOnOffBits; changed != 0; changed &= changed - 1) {
    const auto c = static_cast<std::size_t>(std::countr_zero(changed));
    block[signal_edge_slot(c)] = c == kChannelIsInCombat ? combat.edge_time : now;
  }
  std::copy(values.begin(), values.end(), block.begin() + kSignalValuesStart);
  update_jump(block, values, events, now);
  return view;
}

}  // namespace brisklume
