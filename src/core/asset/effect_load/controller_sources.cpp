/*
 * Counts the starts an entry gets through controller states, from facts worked out once for the
 * whole bundle. The constructor prepares three tables: facts per reachable state, loop candidates
 * in the same order, and firing animations per declared state. For the entry selected in
 * ChainedSources, runs takes the largest single source, chained_starts adds up all state
 * animations, and sustained_starts adds one heaviest path per controller. Side-by-side loops are
 * costly to walk, so their results are kept under two keys, first by fire group and then by the
 * pattern of the fires.
 */
#include "asset/effect_load/controller_sources.hpp"

#include <algorithm>
#include <bit>
#include <optional>

#include "asset/effect_load/state_walk.hpp"
#include "molang/interval.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

using WalkCandidate = ControllerSources::WalkCandidate;

bool has_positive_constant_weight(const Animation& animation) {
  const NullQueryHost no_ranges;
  const std::optional<Interval> range =
      plain_expression_interval(no_ranges, animation.blend_weight);
  // The weight must be one known value above zero: 0.5 passes, while 0 or a range from 0 to 1 does
  // not.
  return range && range->is_point() && range->lo > 0.0;
}

// The looping animations a final state always plays, at one positive weight, with constant
// delays and its own time: they loop side by side for as long as the state holds.
std::vector<WalkCandidate> final_state_candidates(const StateFacts& fact,
                                                  std::span<const Animation> animations) {
  std::vector<WalkCandidate> candidates;
  if (!fact.final_state) return candidates;
  std::vector<std::uint32_t> steady;
  for (const AnimationTimeFact& item : fact.animation_times) {
    const bool constant =
        std::find(fact.constant_weight_animations.begin(), fact.constant_weight_animations.end(),
                  item.animation) != fact.constant_weight_animations.end();
    if (item.time_kind == AnimationTimeKind::kNone && constant) steady.push_back(item.animation);
  }
  // A state may list an animation more than once. Sorting lets unique drop the repeats, so one
  // loop is not walked twice.
  std::sort(steady.begin(), steady.end());
  steady.erase(std::unique(steady.begin(), steady.end()), steady.end());
  for (const std::uint32_t index : steady) {
    if (index >= animations.size()) continue;
    const Animation& animation = animations[index];
    if (animation.loop != LoopMode::kLoop || !has_positive_constant_weight(animation)) continue;
    // Both delays must be constant, since the walk needs exact start times. If either is not, the
    // animation is left out.
    const auto pair = eval_constant_pair(animation.start_delay, animation.loop_delay);
    if (pair) candidates.push_back({index, pair->first, pair->second});
  }
  return candidates;
}

}  // namespace

ControllerSources::ControllerSources(const ControllerSet& controllers,
                                     std::span<const Animation> animations,
                                     const ChainedSources& chained)
    : controllers_(controllers),
      animations_(animations),
      facts_(analyse_controller_states(controllers, animations)) {
  // Candidates are built before silent animations are erased below. A loop that fires nothing
  // still counts towards the two that walk requires, so the reverse order could turn a walked
  // state into 0.
  for (const std::vector<StateFacts>& controller : facts_) {
    auto& walks = walks_.emplace_back();
    for (const StateFacts& fact : controller) {
      walks.push_back(final_state_candidates(fact, animations));
    }
  }
  // Animations that fire nothing count nothing: only the others are looked at per entry.
  for (std::vector<StateFacts>& controller : facts_) {
    for (StateFacts& fact : controller) {
      // This trims the list inside each fact but removes no fact, so facts_ and walks_ keep
      // matching indices.
      std::erase_if(fact.animation_times, [&](const AnimationTimeFact& item) {
        return !chained.fires_anything(item.animation);
      });
    }
  }
  for (const ControllerDef& controller : controllers.controllers) {
    // This table follows the declared states, including unreachable ones, so its state index is
    // not interchangeable with the fact index of facts_ and walks_.
    auto& states = state_fires_.emplace_back();
    for (const ControllerState& state : controller.states) {
      auto& played = states.emplace_back();
      for (const StateAnimation& animation : state.animations) {
        if (!animation.animation_index || !chained.fires_anything(*animation.animation_index)) {
          continue;
        }
        const std::uint32_t index = *animation.animation_index;
        played.emplace_back(index, state.anim_time_update || animations[index].anim_time_update);
      }
    }
  }
}

std::uint64_t ControllerSources::walk(ChainedSources& chained, std::size_t controller,
                                      std::size_t fact) {
  const std::vector<WalkCandidate>& candidates = walks_[controller][fact];
  // Fewer than two loops have no rhythm of their own to walk: walk_state_graph gives 0.
  if (candidates.size() < 2) return 0;
  std::vector<std::size_t> groups;
  std::size_t fired_count = 0;
  for (const WalkCandidate& candidate : candidates) {
    const AnimationEntryFires fired = chained.fires(candidate.animation);
    // Fires without a group cannot be identified by a group key, so the pattern lookup takes over.
    // A candidate with no fires at all is no obstacle and enters the key as kNoFireGroup.
    if (!fired.fires.empty() && fired.group == kNoFireGroup) {
      return shared_walk(chained, controller, fact);
    }
    groups.push_back(fired.group);
    fired_count += fired.fires.size();
  }
  // The group key saves building a long pattern, which pays off from 32 fires in total. Two
  // candidates with 20 and 15 fires use it, while 10 and 15 go straight to the pattern.
  if (fired_count < kSharedTimesFires) return shared_walk(chained, controller, fact);
  const auto [found, added] = group_walks_.try_emplace(
      {controller, fact, std::bit_cast<std::uint64_t>(chained.windows().window), std::move(groups)},
      0);
  if (added) found->second = shared_walk(chained, controller, fact);
  return found->second;
}

std::uint64_t ControllerSources::shared_walk(ChainedSources& chained, std::size_t controller,
                                             std::size_t fact) {
  const std::vector<WalkCandidate>& candidates = walks_[controller][fact];
  const double window = chained.windows().window;
  // The pattern: the candidates' fire times, each with its guard sub renumbered in the order
  // met. The walk tells subs apart only by whether they are equal.
  std::vector<std::uint64_t> pattern = {controller, fact, std::bit_cast<std::uint64_t>(window)};
  sub_numbers_.clear();
  for (const WalkCandidate& candidate : candidates) {
    const std::span<const EntryFire> fired = chained.fires(candidate.animation).fires;
    // The count marks where each candidate's fires begin and end, so the same fires split
    // differently between candidates give different keys.
    pattern.push_back(fired.size());
    for (const EntryFire& fire : fired) {
      // The next number is the count of subs met so far, and try_emplace keeps the earlier number
      // for a repeat. Positions 7, 9, 7 become 0, 1, 0, and so do 4, 5, 4 for another entry, which
      // lets both share one walk.
      const auto number = static_cast<std::uint32_t>(sub_numbers_.size());
      const std::uint32_t sub = sub_numbers_.try_emplace(fire.position, number).first->second;
      // The time's bits fill the upper half and the sub number the lower half, so neither can
      // disturb the other.
      pattern.push_back(std::uint64_t{std::bit_cast<std::uint32_t>(fire.time)} << 32 | sub);
    }
  }
  const auto [found, added] = pattern_walks_.try_emplace(std::move(pattern), 0);
  if (!added) return found->second;
  std::vector<WalkedAnimation> walked;
  for (const WalkCandidate& candidate : candidates) {
    const std::span<const EntryFire> fired = chained.fires(candidate.animation).fires;
    if (fired.empty()) continue;
    const double length = animations_[candidate.animation].animation_length;
    // The second value is the loop's full period: a length of 2 with a loop delay of 0.5 repeats
    // every 2.5.
    walked.push_back({candidate.start_delay, candidate.loop_delay + length,
                      std::vector<EntryFire>(fired.begin(), fired.end())});
  }
  found->second = walk_state_graph(walked, window);
  return found->second;
}

std::uint64_t ControllerSources::runs(ChainedSources& chained) {
  const double window = chained.windows().window;
  std::uint64_t best = 0;
  for (std::size_t c = 0; c < facts_.size(); ++c) {
    for (std::size_t f = 0; f < facts_[c].size(); ++f) {
      for (const AnimationTimeFact& item : facts_[c][f].animation_times) {
        if (!chained.valid(item.animation)) continue;
        if (item.time_kind == AnimationTimeKind::kNone) {
          best = std::max(best, chained.times_upper(item.animation, window));
        } else if (item.time_kind == AnimationTimeKind::kLinear) {
          // A linear time runs through rate times the window: at rate 2, a window of 10 covers 20
          // of animation time. Other time kinds add nothing here and are treated as unbounded in
          // chained_starts.
          best = std::max(best, chained.times_upper(item.animation, item.rate * window));
        }
      }
      best = std::max(best, walk(chained, c, f));
    }
  }
  return best;
}

std::uint64_t ControllerSources::chained_starts(ChainedSources& chained) const {
  std::uint64_t sum = 0;
  for (const std::vector<StateFacts>& controller : facts_) {
    for (const StateFacts& fact : controller) {
      for (const AnimationTimeFact& item : fact.animation_times) {
        // The facts keep animations that fire any entry, so those silent for the selected one must
        // be dropped here. Otherwise a re-enterable state would add an unbounded count for an
        // entry it does not start.
        if (!chained.valid(item.animation) || chained.fires(item.animation).fires.empty()) {
          continue;
        }
        const bool unbounded = item.time_kind != AnimationTimeKind::kNone || fact.re_enterable;
        sum = saturating_add(sum, unbounded ? kUnboundedStarts : chained.chained(item.animation));
      }
    }
  }
  return sum;
}

// The heaviest walk of at most five states from the reachable ones, each state weighing the
// chained starts of its animations; an animation that keeps its own time counts at least one
// start per guard window.
std::uint64_t ControllerSources::controller_chain(ChainedSources& chained,
                                                  std::size_t controller) const {
  const ControllerDef& def = controllers_.controllers[controller];
  std::vector<std::uint64_t> value(def.states.size(), 0);
  for (std::size_t s = 0; s < def.states.size(); ++s) {
    for (const auto& [index, own_time] : state_fires_[controller][s]) {
      std::uint64_t starts = chained.chained(index);
      // With 8 guard windows, 3 starts are raised to 8, but 0 stays 0 because the animation does
      // not fire this entry.
      if (own_time && starts > 0) starts = std::max(starts, chained.windows().guards);
      value[s] = saturating_add(value[s], starts);
    }
  }
  return heaviest_state_walk(def, value);
}

std::uint64_t ControllerSources::sustained_starts(ChainedSources& chained) const {
  std::uint64_t chains = 0;
  // Controllers are added up while each one contributes a single path, as its states follow one
  // another. The saturating sum stays at the maximum instead of wrapping to a small number.
  for (std::size_t c = 0; c < facts_.size() && c < controllers_.controllers.size(); ++c) {
    chains = saturating_add(chains, controller_chain(chained, c));
  }
  return chains;
}

}  // namespace brisklume
