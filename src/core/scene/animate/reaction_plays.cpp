/*
 * Keeps a row's running reaction plays in two parallel lists, the rule and its start time, where
 * kNoOneShot marks a free entry. start_reaction_play fills an entry, and expire_reaction_plays
 * frees those that have run out and reports the ones that played an animation. Start times are
 * relative to the context's time base, which reaction_play_delays adds back.
 */
#include "scene/animate/reaction_plays.hpp"

#include <algorithm>

#include "scene/record/row_areas.hpp"
#include "util/float_math.hpp"
#include "wearer/record_store.hpp"

namespace brisklume {

void start_reaction_play(std::span<std::uint32_t> rules, std::span<float> starts,
                         std::uint32_t rule, float time, bool restart) {
  const std::size_t size = std::min(rules.size(), starts.size());
  if (size == 0) return;
  const auto first = rules.begin();
  const auto end = first + static_cast<std::ptrdiff_t>(size);
  // Looking for the same rule first keeps it from taking a second entry. Without restart, its play
  // goes on from the old start.
  if (const auto same = std::find(first, end, rule); same != end) {
    if (restart) starts[static_cast<std::size_t>(same - first)] = time;
    return;
  }
  std::size_t entry = static_cast<std::size_t>(std::find(first, end, kNoOneShot) - first);
  if (entry == size) {
    entry = 0;
    for (std::size_t i = 1; i < size; ++i) {
      // With all entries taken, the earliest start gives way, and the lower index on a tie: starts
      // of 5, 2 and 2 pick entry 1.
      if (total_order_less(starts[i], starts[entry])) entry = i;
    }
  }
  rules[entry] = rule;
  starts[entry] = time;
}

AnimationDelays reaction_play_delays(const Animation& animation, std::size_t index,
                                     std::uint32_t rule, double start,
                                     const ReactionContext& context, MolangEvalState& eval) {
  const std::span<float> cache = context.delay_cache;
  const std::size_t first =
      kReactionDelayHeaderFloats + kReactionDelayFloatsPerRule * std::size_t{rule};
  // A cache too short for the rule's whole block yields an empty span, not a partial one.
  const std::span<float> entry = first + kReactionDelayFloatsPerRule <= cache.size()
                                     ? cache.subspan(first, kReactionDelayFloatsPerRule)
                                     : std::span<float>{};
  return animation_delays(animation, index, eval, start + context.time_base, entry);
}

std::size_t expire_reaction_plays(std::span<const CosmeticReaction> rules,
                                  const ReactionContext& context,
                                  std::span<const Animation> animations, MolangEvalState& eval,
                                  std::span<FinishedPlay, kMaxFinishedPlays> finished) {
  const std::span<const CosmeticReaction> counted = counted_reaction_rules(rules);
  const std::size_t size = std::min(context.play_rules.size(), context.play_starts.size());
  std::size_t reported = 0;
  for (std::size_t entry = 0; entry < size; ++entry) {
    const std::uint32_t index = context.play_rules[entry];
    if (index == kNoOneShot) continue;
    const float start = context.play_starts[entry];
    const float elapsed = context.now - start;
    bool running = false;
    bool report = false;
    if (index < counted.size()) {
      const CosmeticReaction& rule = counted[index];
      if (rule.play && *rule.play < animations.size()) {
        const Animation& animation = animations[*rule.play];
        const AnimationDelays delays =
            reaction_play_delays(animation, *rule.play, index, start, context, eval);
        // A negative start delay does not shorten the play. A delay of 0.5 and a length of 2 keep
        // it running up to and including 2.5 s. The loop mode is not consulted, so a looping
        // animation expires too.
        running = nan_max(delays.start_delay, 0.0f) + animation.animation_length >= elapsed;
        report = true;
      } else if (!rule.play && rule.colorway) {
        running = elapsed <= kPaletteOnlyPlaySeconds;
      }
    }
    if (running) continue;
    // The entry is freed even if finished is full or the rule's index is out of range; only the
    // report is dropped.
    context.play_rules[entry] = kNoOneShot;
    if (report && reported < finished.size()) finished[reported++] = FinishedPlay{start, index};
  }
  return reported;
}

}  // namespace brisklume
