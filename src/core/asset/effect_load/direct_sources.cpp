/*
 * Counts the starts an entry gets without an animation timeline in between: from its own emitter,
 * from effect moments, from reactions and from controller states that name its effect. The
 * constructor resolves names once into per-entry flags and per-controller places, so both counting
 * methods work from indices. Where starts reports a repeatable source as unbounded,
 * sustained_starts limits it to one start per guard window. Both expect an entry index within the
 * set's emitters.
 */
#include "asset/effect_load/direct_sources.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <variant>

#include "asset/effect_load/effect_moments.hpp"
#include "asset/effect_load/entry_ranges.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// An effect moment fires at most once in this many seconds.
constexpr double kMomentSeconds = 10.0;

std::optional<std::uint32_t> resolve_state_effect(const EffectNameIndex& names,
                                                  const StateEffect& ref) {
  return names.alias(ref.effect, ref.kind == StateEffectKind::kSound ? EffectReferenceKind::sound
                                                                     : EffectReferenceKind::effect);
}

bool in_emitter_range(const EffectSet& set, std::size_t entry) {
  // The end is exclusive: first 2 and end 5 cover entries 2, 3 and 4.
  return entry >= set.emitter_first && entry < set.emitter_end;
}

bool is_expression(const EffectEntry& entry) {
  return std::holds_alternative<EmitterLifetimeExpression>(entry.lifetime);
}

// The entries of the named effects that effect moments fire.
std::vector<std::uint8_t> moment_entries(const EffectSet& set) {
  std::vector<std::uint32_t> ranges;
  for (const NamedEffect& named : set.named) {
    if (std::find(kMomentEffectNames.begin(), kMomentEffectNames.end(), named.name) !=
        kMomentEffectNames.end()) {
      ranges.push_back(pack_entry_range(named.first, named.end));
    }
  }
  // The result holds a flag per entry, so later checks are a plain lookup instead of a search by
  // name.
  return held_entries(set.emitters.size(), ranges);
}

}  // namespace

DirectSources::DirectSources(const EffectSet& set, const EffectNameIndex& names,
                             const ControllerSet& controllers,
                             std::span<const CosmeticReaction> reactions)
    : set_(set), reactions_(reactions), moment_entries_(moment_entries(set)) {
  std::vector<std::uint32_t> state_ranges;
  for (const ControllerDef& controller : controllers.controllers) {
    // A controller without effects still gets an empty list, which keeps the index into
    // state_places_ equal to the controller's index.
    auto& places = state_places_.emplace_back();
    for (const ControllerState& state : controller.states) {
      for (const StateEffect& ref : state.effects) {
        const std::optional<std::uint32_t> range = resolve_state_effect(names, ref);
        // A reference that resolves to nothing starts nothing and leaves no trace in either table.
        if (!range) continue;
        state_ranges.push_back(*range);
        const std::optional<std::string_view> locator =
            ref.locator ? std::optional<std::string_view>(*ref.locator) : std::nullopt;
        places.emplace_back(*range, names.place_code(locator));
      }
    }
    std::sort(places.begin(), places.end());
    // States often repeat the same effect at the same place. Dropping repeats here shortens the
    // per-entry scan in distinct_state_subs without changing its result.
    places.erase(std::unique(places.begin(), places.end()), places.end());
  }
  state_referenced_ = held_entries(set.emitters.size(), state_ranges);
}

bool DirectSources::owns_effect(const CosmeticReaction& reaction, std::size_t entry) const {
  // The index is checked before use, so a reaction without an effect, or with one past the named
  // effects, owns no entry.
  if (!reaction.effect || *reaction.effect >= set_.named.size()) return false;
  const NamedEffect& named = set_.named[*reaction.effect];
  return entry >= named.first && entry < named.end;
}

// The different guard subs with which the states of one controller fire the entry.
std::uint64_t DirectSources::distinct_state_subs(std::size_t controller, std::size_t entry) const {
  std::vector<std::uint32_t> subs;
  for (const auto& [range, place] : state_places_[controller]) {
    if (range_holds(range, entry)) subs.push_back(place_guard_sub(set_, entry, place));
  }
  std::sort(subs.begin(), subs.end());
  // Different places can lead to the same sub, so duplicates are removed again after the mapping:
  // subs 4, 4, 9 count as 2. No matching range gives 0.
  return static_cast<std::uint64_t>(std::unique(subs.begin(), subs.end()) - subs.begin());
}

std::uint64_t DirectSources::starts(std::size_t entry, const EntryWindows& windows) const {
  // A state can be entered again and again, so one reference settles the answer and the other
  // sources need no counting.
  if (state_referenced_[entry] != 0) return kUnboundedStarts;
  std::uint64_t starts = 0;
  if (in_emitter_range(set_, entry)) {
    // A lifetime expression may start the emitter repeatedly, while other lifetimes count as one
    // start.
    starts = is_expression(set_.emitters[entry]) ? kUnboundedStarts : 1;
  }
  if (moment_entries_[entry] != 0) {
    starts = saturating_add(starts, window_steps(windows.window, kMomentSeconds));
  }
  for (const CosmeticReaction& reaction : reactions_) {
    if (!owns_effect(reaction, entry)) continue;
    // A signal reaction can come back without limit, but equip and appear add one start each.
    starts = saturating_add(starts, on_owner_signal(reaction) ? kUnboundedStarts : 1);
  }
  return starts;
}

std::uint64_t DirectSources::sustained_starts(std::size_t entry,
                                              const EntryWindows& windows) const {
  const std::uint64_t guards = windows.guards;
  std::uint64_t starts = 0;
  if (in_emitter_range(set_, entry)) starts = is_expression(set_.emitters[entry]) ? guards : 1;
  if (moment_entries_[entry] != 0) starts = saturating_add(starts, std::uint64_t{1});
  for (const CosmeticReaction& reaction : reactions_) {
    if (!owns_effect(reaction, entry)) continue;
    starts = saturating_add(starts, on_owner_signal(reaction) ? guards : 1);
  }
  for (std::size_t c = 0; c < state_places_.size(); ++c) {
    // Each distinct sub has its own guard, so each may start once per guard window. With 6 guards,
    // a plain emitter, a moment, one equip reaction and one controller with two subs give 1 + 1 +
    // 1 + 12 = 15.
    starts = saturating_add(starts, saturating_mul(guards, distinct_state_subs(c, entry)));
  }
  return starts;
}

}  // namespace brisklume
