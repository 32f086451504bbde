/*
 * Counts the starts that reaction clips give the entry currently selected in `chained`. One
 * function takes the largest count of a single reaction, the other two add up all reactions with
 * saturation. Reactions without a clip, or with one outside the bundle's animations, contribute
 * nothing.
 */
#include "asset/effect_load/reaction_sources.hpp"

#include <algorithm>

#include "util/saturate.hpp"

namespace brisklume {

std::uint64_t reaction_runs(ChainedSources& chained, std::span<const CosmeticReaction> reactions) {
  const double window = chained.windows().window;
  std::uint64_t best = 0;
  for (const CosmeticReaction& reaction : reactions) {
    if (!reaction.play || !chained.valid(*reaction.play)) continue;
    if (reaction.on == kReactionWhile) {
      // A while reaction holds its clip for an open-ended time, so it takes the upper count
      // instead of that of a single play.
      best = std::max(best, chained.times_upper(*reaction.play, window));
    } else {
      best = std::max(best, chained.times(*reaction.play, window, false, 0.0));
    }
  }
  return best;
}

std::uint64_t reaction_chained_starts(ChainedSources& chained,
                                      std::span<const CosmeticReaction> reactions,
                                      bool own_particle) {
  std::uint64_t starts = 0;
  for (const CosmeticReaction& reaction : reactions) {
    // The test for fires matters: without it, a signal reaction whose clip never fires the entry
    // could still add kUnboundedStarts.
    if (!reaction.play || !chained.valid(*reaction.play) ||
        chained.fires(*reaction.play).fires.empty()) {
      continue;
    }
    if (!on_owner_signal(reaction)) {
      starts = saturating_add(starts, chained.chained(*reaction.play));
    } else {
      // kUnboundedStarts is the type's largest value, so once added the saturating sum stays
      // there.
      starts = saturating_add(
          starts, own_particle ? chained.events_in_window(*reaction.play) : kUnboundedStarts);
    }
  }
  return starts;
}

std::uint64_t reaction_sustained_starts(ChainedSources& chained,
                                        std::span<const CosmeticReaction> reactions) {
  const double window = chained.windows().window;
  std::uint64_t starts = 0;
  for (const CosmeticReaction& reaction : reactions) {
    if (!reaction.play || !chained.valid(*reaction.play)) continue;
    // Signal reactions count by events in the window even for unguarded entries, so no single term
    // is kUnboundedStarts by choice.
    starts = saturating_add(starts, on_owner_signal(reaction)
                                        ? chained.events_in_window(*reaction.play)
                                        : chained.times(*reaction.play, window, false, 0.0));
  }
  return starts;
}

}  // namespace brisklume
