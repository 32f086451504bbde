/*
 * Builds and resets signal blocks and stores the pinned channels. Override records lie densely in
 * a vector, while a hash index maps each target to its position there. Both must change together,
 * so whatever moves a record also rewrites its index entry.
 */
#include "wearer/signal_state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/fault.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {}  // namespace

SignalBlock initial_signal_block() {
  SignalBlock block{};
  block[kSignalCombatStart] = kNaN;
  block[kSignalJumpStart] = kNaN;
  return block;
}

const SignalOverrides* SignalOverrideList::find(std::uint64_t target) const {
  if (records_.empty()) return nullptr;
  const std::optional<std::uint32_t> position = positions_.find(target);
  return position ? &records_[*position] : nullptr;
}

void SignalOverrideList::set(std::uint64_t target, std::size_t channel, float value) {
  check(channel < kOwnerQueryCount, "signal channel out of range");
  const std::optional<std::uint32_t> position = positions_.find(target);
  if (!position) {
    // Clearing a channel of a target without a record must not create one, as a record holds at
    // least one pinned channel.
    if (std::isnan(value)) return;
    check(records_.size() < UINT32_MAX, "too many signal overrides");
    SignalOverrides record{.target = target};
    record.values.fill(kNaN);
    record.values[channel] = value;
    positions_.insert(target, static_cast<std::uint32_t>(records_.size()));
    records_.push_back(record);
    return;
  }
  SignalOverrides& record = records_[*position];
  record.values[channel] = value;
  const bool all_clear = std::all_of(record.values.begin(), record.values.end(),
                                     [](float v) { return std::isnan(v); });
  if (!all_clear) return;
  positions_.erase(target);
  // The last record fills the gap, so clearing A in A, B, C leaves C, B. `record` refers to the
  // gap, so after the copy its target is the moved one.
  if (*position + 1 != records_.size()) {
    record = records_.back();
    positions_.insert(record.target, *position);
  }
  records_.pop_back();
}

void SignalOverrideList::remove(std::uint64_t target) {
  const std::optional<std::uint32_t> position = positions_.find(target);
  if (!position) return;
  positions_.erase(target);
  records_.erase(records_.begin() + *position);
  // Every record behind the removed one has shifted down by one, so its stored position is
  // rewritten.
  for (std::size_t i = *position; i < records_.size(); ++i) {
    positions_.insert(records_[i].target, static_cast<std::uint32_t>(i));
  }
}

void reset_signal_block(std::span<float, kSignalBlockFloats> block) {
  for (std::size_t slot = 0; slot < kSignalEdgeSlots; ++slot) block[slot] = 0.0f;
  // The combat value goes with its window; a 1 left here would make the next update out of combat
  // record a change.
  block[kSignalValuesStart + kChannelIsInCombat] = 0.0f;
  block[kSignalCombatStart] = kNaN;
  block[kSignalJumpStart] = kNaN;
  block[kSignalJumpChange] = 0.0f;
}

}  // namespace brisklume
