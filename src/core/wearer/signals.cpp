#include "wearer/signals.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"

namespace brisklume {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using SignalValues = std::array<float, kOwnerQueryCount>;

SignalValues effective_values(std::span<const float, kOwnerQueryCount> host,
                              const SignalOverrides* overrides) {
  SignalValues values;
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) {
    float v = host[c];
    if (overrides != nullptr && !std::isnan(overrides->values[c])) v = overrides->values[c];
    if (signal_has_edge(c)) {
      values[c] = v >= 0.5f ? 1.0f : 0.0f;
    } else {
      values[c] = std::isfinite(v) ? v : 0.0f;
    }
  }
  return values;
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
  if (!view) return std::nullopt;
  const float now = view->relative_time;
  SignalBlock& block = view->row->signals;
  const SignalOverrides* overrides = store.overrides.find(wearer);
  SignalValues values = effective_values(host, overrides);
  const CombatState combat = update_combat(block, values, events, now, overrides);
  values[kChannelIsInCombat] = combat.value;
  for (std::size_t c = 0; c < kOwnerQueryCount; ++c) {
    if (!signal_has_edge(c) || values[c] == block[kSignalValuesStart + c]) continue;
    block[signal_edge_slot(c)] = c == kChannelIsInCombat ? combat.edge_time : now;
  }
  std::copy(values.begin(), values.end(), block.begin() + kSignalValuesStart);
  update_jump(block, values, events, now);
  return view;
}

}  // namespace brisklume
