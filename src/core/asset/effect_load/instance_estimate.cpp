/*
 * Bounds how many instances of each entry overlap, by asking every source for its starts within
 * that entry's window and combining the answers. The sources are built once per bundle and share
 * one ChainedSources, which holds the entry being asked about. Each entry is therefore selected
 * there before clips, controllers and reactions are queried, while the direct sources receive the
 * entry as an argument. The answers become three figures: the worst single source, all sources
 * together, and a sustained figure held between those two.
 */
#include "asset/effect_load/instance_estimate.hpp"

#include <algorithm>
#include <cstddef>
#include <variant>

#include "asset/effect_load/chained_sources.hpp"
#include "asset/effect_load/controller_sources.hpp"
#include "asset/effect_load/direct_sources.hpp"
#include "asset/effect_load/reaction_sources.hpp"
#include "effects/engine/effect_reference.hpp"
#include "effects/read/effect_name_index.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Every source of one bundle, built once and asked for each entry in turn.
struct EstimateSources {
  // The references borrow locals of estimate_effect_instances, so this struct must not outlive
  // that call. The chained and controller sources are not const because the same objects are
  // queried again for every entry.
  const EffectSet& set;
  std::span<const CosmeticReaction> reactions;
  std::span<const std::uint64_t> clips;
  double speed = 1.0;
  const DirectSources& direct;
  ChainedSources& chained;
  ControllerSources& controllers;
};

// 1 for an emitter that goes on by itself: a steady one that does not run once, or an instant
// one that loops.
std::uint64_t self_starts(const EffectEntry& entry) {
  if (entry.spawn_mode == SpawnMode::steady) {
    return std::holds_alternative<EmitterLifetimeOnce>(entry.lifetime) ? 0 : 1;
  }
  return std::holds_alternative<EmitterLifetimeLooping>(entry.lifetime) ? 1 : 0;
}

// Self-starting adds one to every figure, since such an emitter runs beside whatever else starts
// the entry.
InstanceEstimate estimate_entry(EstimateSources& sources, std::size_t entry) {
  const EntryWindows windows = entry_windows(sources.set, entry, sources.speed);
  ChainedSources& chained = sources.chained;
  // The counts below that take `chained` refer to this selection, so it must come before them.
  chained.select_entry(entry, windows);
  const std::uint64_t unbounded = self_starts(sources.set.emitters[entry]);
  const std::uint64_t direct = sources.direct.starts(entry, windows);
  const std::uint64_t clips_peak = clip_starts(chained, sources.clips);

  // Runs: the worst one source.
  const std::uint64_t peak =
      std::max({sources.controllers.runs(chained), clip_runs(chained, sources.clips),
                reaction_runs(chained, sources.reactions)});
  // Direct starts count here as one at most, and the result never drops below 2. With unbounded 1,
  // peak 5 and direct 3 this gives 1 + 5 = 6; with all three at 0 it gives 2.
  const std::uint64_t runs = std::max<std::uint64_t>(
      saturating_add(unbounded, std::max<std::uint64_t>(peak, direct > 0 ? 1 : 0)), 2);

  // Starts: every source together.
  const bool own_particle = is_own_particle_entry(sources.set.emitters[entry]);
  // Clips and controllers are alternatives, so the larger counts; reactions play on top of either
  // and are added.
  const std::uint64_t chained_starts =
      saturating_add(std::max(clips_peak, sources.controllers.chained_starts(chained)),
                     reaction_chained_starts(chained, sources.reactions, own_particle));
  const std::uint64_t starts =
      std::max(runs, saturating_add(saturating_add(unbounded, direct), chained_starts));

  // Sustained starts.
  const std::uint64_t sustained_chains =
      saturating_add(std::max(sources.controllers.sustained_starts(chained), clips_peak),
                     reaction_sustained_starts(chained, sources.reactions));
  const std::uint64_t sustained = saturating_add(saturating_add(unbounded, sustained_chains),
                                                 sources.direct.sustained_starts(entry, windows));
  // Starts was already raised to at least runs, so the clamp keeps runs <= live <= starts. With
  // runs 3 and starts 10, a sustained count of 14 gives 10 and one of 1 gives 3.
  return {runs, starts, std::min(starts, std::max(runs, sustained))};
}

}  // namespace

std::vector<InstanceEstimate> estimate_effect_instances(
    const EffectSet& set, std::span<const Animation> animations, const ControllerSet& controllers,
    std::span<const CosmeticReaction> reactions, std::span<const std::uint64_t> playable_clips) {
  // The sources are worth building only for an entry to estimate: a bundle without effects may
  // still hold a great many clips and states.
  if (set.emitters.empty()) return {};
  // span::first requires a count within the span, hence the min.
  const std::span<const CosmeticReaction> counted =
      reactions.first(std::min(reactions.size(), kMaxReactions));
  const EffectNameIndex names(set);
  const DirectSources direct(set, names, controllers, counted);
  ChainedSources chained(names, animations);
  // Takes the same ChainedSources that estimate_entry selects entries on.
  ControllerSources states(controllers, animations, chained);
  EstimateSources sources{.set = set,
                          .reactions = counted,
                          .clips = playable_clips,
                          .speed = reaction_speed(counted),
                          .direct = direct,
                          .chained = chained,
                          .controllers = states};
  std::vector<InstanceEstimate> estimates;
  estimates.reserve(set.emitters.size());
  for (std::size_t e = 0; e < set.emitters.size(); ++e) {
    estimates.push_back(estimate_entry(sources, e));
  }
  return estimates;
}

}  // namespace brisklume
