#pragma once
// The one-shot plays of a slot's reactions, kept in the wearer's row as a small table of
// (rule, start time) entries: a rule that triggers enters a play, and a play leaves the table
// once its animation has played out (or, for a palette alone, after kPaletteOnlyPlaySeconds).
//
//   start_reaction_play(context.play_rules, context.play_starts, rule, now, restart);
//   frame.finished_count = expire_reaction_plays(rules, context, animations, eval, frame.finished);
//
// Rule indices in the table come from the row, so an index past the rules or a play past the
// animations simply ends the entry.
#include <cstddef>
#include <cstdint>
#include <span>

#include "animation/animation.hpp"
#include "animation/animation_sampling.hpp"
#include "molang/eval.hpp"
#include "scene/animate/reactions.hpp"

namespace brisklume {

// Enters a play of rule `rule` starting at `time`. A play of the same rule keeps its start
// unless `restart`; otherwise the first free entry takes it, or, with every entry busy, the one
// that started first (IEEE total order, the first of equal times).
void start_reaction_play(std::span<std::uint32_t> rules, std::span<float> starts,
                         std::uint32_t rule, float time, bool restart);

// The start and loop delays of animation `index` played by `rule` from `start` (relative to
// the row's base time), cached in the rule's entry of the context's delay cache when it has one.
AnimationDelays reaction_play_delays(const Animation& animation, std::size_t index,
                                     std::uint32_t rule, double start,
                                     const ReactionContext& context, MolangEvalState& eval);

// Frees every entry whose play has ended, in table order, and reports the ended plays of valid
// animations into `finished` while it has room. Returns how many it reported.
std::size_t expire_reaction_plays(std::span<const CosmeticReaction> rules,
                                  const ReactionContext& context,
                                  std::span<const Animation> animations, MolangEvalState& eval,
                                  std::span<FinishedPlay, kMaxFinishedPlays> finished);

}  // namespace brisklume
