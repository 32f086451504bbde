/*
 * Turns the wearer's reactions and the host's fire requests into fires and instance changes. The
 * reactions are first sorted: fired ones collect their fires through guards, while held and
 * released ones go to two scratch lists. The held list then starts missing instances and marks
 * them with an infinite tag, and the released list stops instances that carry this mark. Fire
 * requests skip the guards and collect a fire for each entry of the named effect.
 */
#include "effects/engine/effect_reaction_steps.hpp"

#include <algorithm>
#include <cmath>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_fires.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// Fired reactions collect their fires; held and released ones are sorted into the scratch lists.
void sort_reactions(EffectEngineFrame& frame, std::span<const ReactionEffect> reactions) {
  const ReactionBits bits = frame.input.reaction_bits;
  const float now = frame.clock.now;
  const std::size_t count = std::min(reactions.size(), kMostReactions);
  for (std::size_t r = 0; r < count; ++r) {
    const ReactionEffect& reaction = reactions[r];
    // A reaction whose named effect lies outside the set does nothing, neither firing nor holding.
    if (reaction.named >= frame.set.named.size()) continue;
    const NamedEffect& named = frame.set.named[reaction.named];
    const HeldReactionRange range{static_cast<std::uint32_t>(r), named.first, named.end};
    const std::uint32_t bit = 1u << r;
    if (reaction.mode == ReactionEffectMode::while_held) {
      // The range is listed on each frame the reaction is not held, not just on the frame of
      // release; the stop pass then finds nothing left to stop.
      if ((bits.held & bit) == 0) {
        frame.scratch.ranges_to_stop.push_back(range);
      } else {
        frame.scratch.held_ranges.push_back(range);
      }
      continue;
    }
    if ((bits.fired & bit) == 0) continue;
    // The key is the reaction's position and the sub value is 0, the same pair that
    // keep_held_entries looks up.
    const GuardRequest guard{GuardMode::given_sub, 0, kTriggerGuardSeconds,
                             static_cast<std::uint32_t>(r)};
    for (std::size_t entry = range.first; entry < range.end; ++entry) {
      if (guard_allows(frame, entry, guard, kEntryPlace, now)) {
        collect_fire(frame, entry, {kEntryPlace, now, -1, kStagedByReaction}, false);
      }
    }
  }
}

// Held reactions keep their entries running, started by the reaction and tagged as held.
void keep_held_entries(EffectEngineFrame& frame) {
  const EffectInstanceTable& instances = frame.instances;
  const float now = frame.clock.now;
  for (std::size_t h = 0; h < frame.scratch.held_ranges.size(); ++h) {
    const HeldReactionRange range = frame.scratch.held_ranges[h];
    const std::uint32_t key = range.reaction;  // a reaction's guards are keyed by its position
    const std::size_t end = std::min<std::size_t>(range.end, frame.set.emitters.size());
    for (std::size_t entry = range.first; entry < end; ++entry) {
      const std::size_t newest = instances.newest(entry);
      if (newest != kNoInstance && instances.running(newest)) continue;
      // An entry without a guard for this reaction starts unguarded. With one, a start within the
      // guard window waits for a later frame, and the time is recorded before the event is pushed.
      if (const std::optional<std::size_t> guard = frame.guards.find(entry, key, 0)) {
        float& last = frame.guards.last_fire(*guard);
        if (std::isfinite(last) && std::fabs(now - last) < kTriggerGuardSeconds) continue;
        last = now;
      }
      // Pushed directly instead of collected, because the lookup just below needs the new instance
      // to exist already in order to tag it.
      push_effect_event(frame, entry, {kEntryPlace, now, -1, kStagedByReaction});
      const std::size_t started = instances.newest(entry);
      if (started != kNoInstance) instances.tag(started) = kInfinity;
    }
  }
}

// Released reactions stop the held instances of their entries that no held reaction shares.
void stop_released_entries(EffectEngineFrame& frame) {
  const EffectInstanceTable& instances = frame.instances;
  const std::vector<HeldReactionRange>& held = frame.scratch.held_ranges;
  for (const HeldReactionRange& range : frame.scratch.ranges_to_stop) {
    const std::size_t end = std::min<std::size_t>(range.end, frame.set.emitters.size());
    for (std::size_t entry = range.first; entry < end; ++entry) {
      // Two reactions may name overlapping entries, so releasing one must not stop an entry that
      // the other still holds.
      const bool still_held =
          std::any_of(held.begin(), held.end(), [&](const HeldReactionRange& other) {
            return entry >= other.first && entry < other.end;
          });
      if (still_held) continue;
      const std::size_t newest = instances.newest(entry);
      // The infinite tag singles out instances a held reaction started; a running instance with
      // another tag goes on.
      if (newest != kNoInstance && instances.running(newest) &&
          instances.tag(newest) == kInfinity) {
        instances.stop_time(newest) = frame.clock.now;
      }
    }
  }
}

}  // namespace

// Sorting has to come first, as it fills both lists, and stopping reads the held list to spare
// shared entries.
void run_reactions(EffectEngineFrame& frame, std::span<const ReactionEffect> reactions) {
  sort_reactions(frame, reactions);
  keep_held_entries(frame);
  stop_released_entries(frame);
}

void run_fire_requests(EffectEngineFrame& frame, std::span<const std::uint16_t> requests) {
  for (const std::uint16_t position : requests) {
    if (position >= frame.set.named.size()) continue;
    const NamedEffect& named = frame.set.named[position];
    for (std::size_t entry = named.first; entry < named.end; ++entry) {
      collect_fire(frame, entry, {kEntryPlace, frame.clock.now, -1, kStagedByEngine}, false);
    }
  }
}

}  // namespace brisklume
