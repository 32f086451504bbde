#pragma once
// Starts an entry gets without a timeline: the manifest's emitters array starts its entries once
// (an expression lifetime again and again), an effect moment once per moment, a reaction that
// fires the entry's named effect once (on an owner's signal again and again), and a controller
// state that names the effect whenever the state is entered.
//
//   const DirectSources direct(set, names, controllers, reactions);
//   const std::uint64_t starts = direct.starts(entry, windows);
//
// `reactions` are those the bundle keeps (at most kMaxReactions).
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "asset/cosmetic_reaction.hpp"
#include "asset/effect_load/estimate_windows.hpp"
#include "controller/controller_set.hpp"
#include "effects/read/effect_name_index.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

class DirectSources {
 public:
  // Keeps `set` and `reactions`, which must outlive it.
  DirectSources(const EffectSet& set, const EffectNameIndex& names,
                const ControllerSet& controllers, std::span<const CosmeticReaction> reactions);

  // The starts of set.emitters[entry] within one window; kUnboundedStarts when a source may
  // start it again and again.
  std::uint64_t starts(std::size_t entry, const EntryWindows& windows) const;
  // The starts it keeps up over time: an unbounded source counts one start per guard window and
  // place.
  std::uint64_t sustained_starts(std::size_t entry, const EntryWindows& windows) const;

 private:
  bool owns_effect(const CosmeticReaction& reaction, std::size_t entry) const;
  std::uint64_t distinct_state_subs(std::size_t controller, std::size_t entry) const;

  const EffectSet& set_;
  std::span<const CosmeticReaction> reactions_;
  // Per entry: some state of some controller names an effect that holds it.
  std::vector<std::uint8_t> state_referenced_;
  // Per entry: a named effect with an effect moment's name holds it.
  std::vector<std::uint8_t> moment_entries_;
  // Per controller: the distinct (entry range, place) pairs of its state effects.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> state_places_;
};

}  // namespace brisklume
