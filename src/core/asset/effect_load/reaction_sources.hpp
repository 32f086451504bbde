#pragma once
// Starts an entry gets from reactions that play an animation whose timeline fires it. A reaction
// to equip or appear plays its clip once; one on an owner's signal may play it again at every
// change of the signal, so only the engine's guard windows bound it, and only for the entries the
// engine guards (own particle entries). A while reaction plays its clip for as long as the signal
// holds. Reactions that fire a named effect themselves are direct sources (direct_sources.hpp).
//
//   chained.select_entry(entry, windows);
//   const std::uint64_t starts = reaction_chained_starts(chained, reactions, own_particle);
//
// `reactions` are those the bundle keeps (at most kMaxReactions); plays of animations past the
// bundle's are skipped.
#include <cstdint>
#include <span>

#include "asset/cosmetic_reaction.hpp"
#include "asset/effect_load/chained_sources.hpp"

namespace brisklume {

// The most fires of the selected entry within one window from one reaction's clip.
std::uint64_t reaction_runs(ChainedSources& chained, std::span<const CosmeticReaction> reactions);

// The chained starts of every reaction's clip; `own_particle` says whether the engine guards the
// entry.
std::uint64_t reaction_chained_starts(ChainedSources& chained,
                                      std::span<const CosmeticReaction> reactions,
                                      bool own_particle);

// The sustained starts of every reaction's clip.
std::uint64_t reaction_sustained_starts(ChainedSources& chained,
                                        std::span<const CosmeticReaction> reactions);

}  // namespace brisklume
