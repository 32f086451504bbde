#pragma once
// The tables the effect engine and the controller catch-up work with, derived once per bundle
// from its effects, animations, controllers and reactions:
//
//   std::vector<InstanceEstimate> estimates = estimate_effect_instances(...);
//   fill_effect_engine_tables(bundle.effects, bundle.animations, controllers, bundle.reactions,
//                             estimates);
//
// In the effect set: the clip count, the trigger guards and the instance layout with its caps.
// In the controller set: how long what each animation's timeline fires can live, and per state
// effect its measure with the state guards of its entries. Only the bundle's own particle
// entries get guards; sounds and vanilla particles are never replayed or backdated. Every count
// saturates instead of wrapping.
//
// Hostile bundles can ask for hundreds of millions of guards, so their collection stops past
// kMaxTriggerGuards distinct guards and the state guard entries past kMaxStateGuardEntries
// pairs. Such a set is marked guards_overflow with no trigger guards: its wearer record counts
// as overflowing, so the record budget reports it with the overflow byte figure rather than its
// true size, and it never loads as a valid asset. Every set under both bounds is exact.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "animation/animation.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "asset/effect_load/instance_estimate.hpp"
#include "controller/controller_set.hpp"
#include "effects/engine/effect_instance_table.hpp"
#include "effects/engine/trigger_guard_table.hpp"
#include "effects/read/effect_set.hpp"

namespace brisklume {

struct BundleLoad;

// Every distinct trigger guard takes one float of each wearer's record, and a record's 2560
// bytes less its 232-byte header hold at most 582 floats: a set with more guards than this can
// never fit, and the margin keeps any set a record could hold exact.
inline constexpr std::size_t kMaxTriggerGuards = 4096;
// The state guard entries kept at most: one pair per (state reference, own entry it fires), far
// more than any cosmetic's controllers name, 16 MB.
inline constexpr std::size_t kMaxStateGuardEntries = std::size_t{1} << 20;

// How many clips among those marked in `effect_clip` (one flag per animation) can play at once:
// the heaviest walks of at most five states of the controllers (at least 1 in all), plus the
// "while" reactions that play one, plus twice the other reactions that do (at most 8 of them).
// Only the first 32 reactions count; the sum saturates.
std::uint64_t effect_clip_demand(std::span<const std::uint8_t> effect_clip,
                                 const ControllerSet& controllers,
                                 std::span<const CosmeticReaction> reactions);

// Effect clips a wearer's effect state keeps room for: 0 without any animation that fires
// effects, else the heaviest state walks of the controllers plus the reactions that play such
// clips, at most effect_clips.
std::uint8_t count_effect_clips(const EffectSet& set, std::span<const Animation> animations,
                                const ControllerSet& controllers,
                                std::span<const CosmeticReaction> reactions);

// The guards of the reactions, the clips they play, the controller states and the
// expression-driven emitters, keyed as the engine's trigger guard table says
// (effects/engine/trigger_guard_table.hpp); ascending by (entry, key, sub), without repeats. Past
// kMaxTriggerGuards distinct guards it stops and returns some of them, more than the bound
// (at most twice as many).
std::vector<TriggerGuard> collect_trigger_guards(const EffectSet& set,
                                                 std::span<const Animation> animations,
                                                 const ControllerSet& controllers,
                                                 std::span<const CosmeticReaction> reactions);

// Per entry min(starts, kMaxEntryInstances) instances of three floats, one after the other, each
// entry capped at its live estimate.
void fill_instance_tables(EffectSet& set, std::span<const InstanceEstimate> estimates);

// Per animation: whether its events fire named effects, and the largest reach and span of the
// own particle entries they fire.
std::vector<AnimationEffectReach> animation_effect_table(const EffectSet& set,
                                                         std::span<const Animation> animations);

// The measure of every state effect and the state guards of the entries it fires under a guard.
// Needs the set's trigger guards. Past kMaxStateGuardEntries pairs the references that follow
// get none (one pair beyond the bound tells that this happened).
void fill_state_effect_tables(ControllerSet& controllers, const EffectSet& set);

// All of the above, in this order.
void fill_effect_engine_tables(EffectSet& set, std::span<const Animation> animations,
                               ControllerSet& controllers,
                               std::span<const CosmeticReaction> reactions,
                               std::span<const InstanceEstimate> estimates);

// The instance estimate of every effect entry and the tables of the effect engine and the
// controller catch-up built from it.
void load_effect_engine_tables(BundleLoad& load);

}  // namespace brisklume
