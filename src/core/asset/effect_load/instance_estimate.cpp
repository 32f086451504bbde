#include "asset/effect_load/instance_estimate.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>

#include "asset/effect_load/entry_ranges.hpp"
#include "asset/effect_load/state_walk.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "effects/engine/effect_reference.hpp"
#include "effects/read/effect_name_index.hpp"
#include "molang/interval.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();
// Windows are half open and a millisecond short, so that a fire exactly one window later starts
// a new window.
constexpr double kWindowMargin = 0.001;
// The engine lets one trigger through per guard window; a looping timeline's window stays this
// much shorter than its period.
constexpr double kGuardWindowSeconds = kTriggerGuardSeconds;
constexpr double kLoopGuardMargin = 0.002;
// Two fires with one guard sub this close are one start.
constexpr double kSameStartSeconds = 0.002;
// An effect moment fires at most once in this many seconds.
constexpr double kMomentSeconds = 10.0;
// The walk over the loops of a final state looks this many of the longest periods ahead, and
// no further than this many expected fires.
constexpr double kWalkPeriods = 64.0;
constexpr double kWalkFires = 8192.0;
// Window sums of one looping count beyond this many segments are taken as the largest count:
// only fires spread over very many periods get there.
constexpr std::uint64_t kMaxLoopSegments = std::uint64_t{1} << 20;
constexpr std::array<std::string_view, 4> kMomentNames = {"respawn", "death", "join", "kill"};
// Below this many fires the count of a window is cheaper to redo than to look up.
constexpr std::size_t kSharedTimesFires = 32;
constexpr std::size_t kNoGroup = std::numeric_limits<std::size_t>::max();

// ceil(value) clamped to [low, high]; NaN gives low.
std::uint64_t clamped_ceil(double value, std::uint64_t low, std::uint64_t high) {
  const double up = std::ceil(value);
  if (!(up >= static_cast<double>(low))) return low;
  if (up >= static_cast<double>(high)) return high;
  return static_cast<std::uint64_t>(up);
}

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  return saturating_add(a, b);
}

bool is_once(const EffectEntry& entry) {
  return std::holds_alternative<EmitterLifetimeOnce>(entry.lifetime);
}
bool is_looping(const EffectEntry& entry) {
  return std::holds_alternative<EmitterLifetimeLooping>(entry.lifetime);
}
bool is_expression(const EffectEntry& entry) {
  return std::holds_alternative<EmitterLifetimeExpression>(entry.lifetime);
}

bool range_holds(std::uint32_t packed, std::size_t entry) {
  return entry >= (packed & 0xFFFFu) && entry < (packed >> 16);
}

// The finite fire times, in event order (which is time order).
std::vector<double> finite_times(std::span<const EntryFire> fires) {
  std::vector<double> times;
  times.reserve(fires.size());
  for (const EntryFire& fire : fires) {
    if (std::isfinite(fire.time)) times.push_back(fire.time);
  }
  return times;
}

// The most of `times` (ascending) that lie in one window [t, t + span) starting at one of them.
std::uint64_t largest_window(std::span<const double> times, double span) {
  std::uint64_t best = 0;
  for (const double start : times) {
    const auto first = std::lower_bound(times.begin(), times.end(), start);
    const auto end = std::lower_bound(first, times.end(), start + span);
    best = std::max<std::uint64_t>(best, static_cast<std::uint64_t>(end - first));
  }
  return best;
}

// The repeats o + kP (k >= 0) of every fire time o that land in [start, start + span), capped
// at kMaxWindowCount. Both repeat bounds fall as o grows, so the times are summed in runs of
// equal bounds, each found by a binary search.
std::uint64_t looping_window(std::span<const double> times, double start, double span,
                             double period, std::uint64_t& segments) {
  const auto upper = [&](double o) { return std::ceil((start + span - o) / period); };
  const auto lower = [&](double o) { return nan_max(std::ceil((start - o) / period), 0.0); };
  std::uint64_t sum = 0;
  std::size_t i = 0;
  while (i < times.size() && sum < kMaxWindowCount) {
    if (++segments > kMaxLoopSegments) return kMaxWindowCount;
    const double high = upper(times[i]);
    const double low = lower(times[i]);
    const auto run_end =
        std::partition_point(times.begin() + static_cast<std::ptrdiff_t>(i) + 1, times.end(),
                             [&](double o) { return upper(o) == high && lower(o) == low; });
    const auto run = static_cast<std::uint64_t>(run_end - times.begin()) - i;
    const std::uint64_t repeats = clamped_ceil(high - low, 0, kMaxWindowCount);
    sum = std::min(add(sum, saturating_mul(run, repeats)), kMaxWindowCount);
    i = static_cast<std::size_t>(run_end - times.begin());
  }
  return sum;
}

// The lower and upper ends of an animation's loop delay when its program is one plain
// expression with a static interval; a negative end counts as 0.
struct LoopDelayBounds {
  double lower = 0.0;
  std::optional<double> upper;
};

LoopDelayBounds loop_delay_bounds(const Animation& animation) {
  const NullQueryHost no_ranges;
  const std::optional<Interval> range = plain_expression_interval(no_ranges, animation.loop_delay);
  if (!range) return {};
  return {nan_max(range->lo, 0.0), nan_max(range->hi, 0.0)};
}

bool has_positive_constant_weight(const Animation& animation) {
  const NullQueryHost no_ranges;
  const std::optional<Interval> range =
      plain_expression_interval(no_ranges, animation.blend_weight);
  return range && range->is_point() && range->lo > 0.0;
}

// An event that fires some entry: where it sits and the entries it fires.
struct FiringEvent {
  float time = 0.0f;
  std::uint32_t position = 0;
  std::uint32_t range = 0;  // packed first | end << 16
};

std::vector<FiringEvent> firing_events(const EffectNameIndex& names, const Animation& animation) {
  std::vector<FiringEvent> events;
  for (std::size_t i = 0; i < animation.events.size(); ++i) {
    const AnimationEvent& event = animation.events[i];
    if (!(event.time <= animation.animation_length)) continue;
    std::optional<std::uint32_t> range;
    if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
      range = names.alias(particle->effect, EffectReferenceKind::effect);
    } else if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
      range = names.alias(sound->effect, EffectReferenceKind::sound);
    }
    if (range) events.push_back({event.time, saturate_cast<std::uint32_t>(i), *range});
  }
  return events;
}

// The fires of one animation grouped by the entries they fire, each group in event order: an
// entry's fires are the groups that hold it, found without walking every event again.
struct FireGroup {
  std::uint32_t range = 0;
  std::vector<EntryFire> fires;
};

std::vector<FireGroup> fire_groups(const EffectNameIndex& names, const Animation& animation) {
  std::vector<FireGroup> groups;
  // An animation may fire thousands of different named effects: groups are found by range.
  std::unordered_map<std::uint32_t, std::size_t> group_of;
  for (const FiringEvent& event : firing_events(names, animation)) {
    const auto [found, added] = group_of.try_emplace(event.range, groups.size());
    if (added) groups.push_back({event.range, {}});
    groups[found->second].fires.push_back({event.time, event.position});
  }
  return groups;
}

std::optional<std::uint32_t> resolve_state_effect(const EffectNameIndex& names,
                                                  const StateEffect& ref) {
  return names.alias(ref.effect, ref.kind == StateEffectKind::kSound ? EffectReferenceKind::sound
                                                                     : EffectReferenceKind::effect);
}

// What one animation contributes when it loops in a final state with the entry's fires added.
struct WalkCandidate {
  std::uint32_t animation = 0;
  double start_delay = 0.0;
  double loop_delay = 0.0;
};

// The estimate of every entry over tables built once per bundle.
class Estimator {
 public:
  Estimator(const EffectSet& set, std::span<const Animation> animations,
            const ControllerSet& controllers, std::span<const CosmeticReaction> reactions,
            std::span<const std::uint64_t> playable_clips);

  InstanceEstimate estimate(std::size_t entry);

 private:
  struct EntryWindows {
    double window = 0.0;         // W
    double scaled_window = 0.0;  // W', stretched by the reaction speeds
    std::uint64_t guards = 1;    // B
  };

  std::span<const EntryFire> fires(std::uint32_t animation);
  std::uint64_t times(std::uint32_t animation, double window, bool may_loop, double delay);
  std::uint64_t times_upper(std::uint32_t animation, double window);
  std::uint64_t chained(std::uint32_t animation) {  // p(A)
    return times(animation, windows_.scaled_window, true, delays_[animation].lower);
  }
  std::uint64_t events_in_window(std::uint32_t animation);
  bool valid(std::uint64_t animation) const { return animation < animations_.size(); }

  std::uint64_t peak();
  std::uint64_t walk(std::size_t controller, std::size_t fact);
  std::uint64_t direct_starts();
  std::uint64_t chained_starts(std::uint64_t clips_peak);
  std::uint64_t sustained_starts(std::uint64_t clips_peak);
  std::uint64_t controller_chain(std::size_t controller);
  std::uint64_t direct_sustained_starts();
  std::uint64_t distinct_state_subs(std::size_t controller) const;
  bool in_moment() const;
  bool owns_effect(const CosmeticReaction& reaction) const;
  bool owner_signal(const CosmeticReaction& reaction) const {
    return reaction.signal < kReactionSignalEquip;
  }

  const EffectSet& set_;
  const EffectNameIndex names_;
  std::span<const Animation> animations_;
  const ControllerSet& controllers_;
  std::span<const CosmeticReaction> reactions_;
  std::span<const std::uint64_t> clips_;

  std::vector<std::vector<StateFacts>> facts_;
  std::vector<std::vector<std::vector<WalkCandidate>>> walks_;  // per controller and fact
  std::vector<LoopDelayBounds> delays_;
  std::vector<std::vector<FireGroup>> groups_;  // per animation
  std::vector<EntryRangeIndex> group_ranges_;   // per animation, over the ranges of its groups
  // Per controller and state: the animations it plays that fire anything, and whether each
  // keeps a time of its own.
  std::vector<std::vector<std::vector<std::pair<std::uint32_t, bool>>>> state_fires_;
  // Per entry: some state of some controller names an effect that holds it.
  std::vector<std::uint8_t> state_referenced_;
  // Per entry: a named effect with an effect moment's name holds it.
  std::vector<std::uint8_t> moment_entries_;
  // Per controller: the distinct (entry range, place) pairs of its state effects.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> state_places_;
  double speed_ = 1.0;

  // What effect_times_in_state gave for the fires of one group, by animation, group, window,
  // whether it may loop and loop delay (the two doubles by their bits): the entries of one
  // named effect share their groups, and thousands of them may share a window too.
  std::map<std::tuple<std::uint32_t, std::size_t, std::uint64_t, bool, std::uint64_t>,
           std::uint64_t>
      group_times_;
  // What walk_state_graph gave, by controller, fact, window (by its bits) and the group each
  // candidate's fires come from (kNoGroup for none).
  std::map<std::tuple<std::size_t, std::size_t, std::uint64_t, std::vector<std::size_t>>,
           std::uint64_t>
      group_walks_;

  // The entry being estimated.
  std::size_t entry_ = 0;
  EntryWindows windows_;
  // Per animation, once looked up for the entry: its fires, the one group they come from (or
  // kNoGroup), and the fires of several groups merged in event order.
  struct EntryFires {
    bool found = false;
    std::span<const EntryFire> fires;
    std::size_t group = kNoGroup;
    std::vector<EntryFire> merged;
  };
  std::vector<EntryFires> fires_;
  std::vector<std::uint32_t> fires_found_;
  std::vector<std::size_t> holding_;  // scratch
};

Estimator::Estimator(const EffectSet& set, std::span<const Animation> animations,
                     const ControllerSet& controllers, std::span<const CosmeticReaction> reactions,
                     std::span<const std::uint64_t> playable_clips)
    : set_(set),
      names_(set),
      animations_(animations),
      controllers_(controllers),
      reactions_(reactions.first(std::min(reactions.size(), kMaxReactions))),
      clips_(playable_clips),
      facts_(analyse_controller_states(controllers, animations)),
      fires_(animations.size()) {
  for (const Animation& animation : animations) {
    delays_.push_back(loop_delay_bounds(animation));
    groups_.push_back(fire_groups(names_, animation));
    std::vector<std::uint32_t> ranges;
    for (const FireGroup& group : groups_.back()) ranges.push_back(group.range);
    group_ranges_.emplace_back(ranges);
  }
  for (const CosmeticReaction& reaction : reactions_) {
    if (reaction.on == kReactionWhile && reaction.speed) {
      speed_ += nan_max(static_cast<double>(*reaction.speed) - 1.0, 0.0);
    }
  }
  std::vector<std::uint32_t> state_ranges;
  for (const ControllerDef& controller : controllers.controllers) {
    auto& places = state_places_.emplace_back();
    for (const ControllerState& state : controller.states) {
      for (const StateEffect& ref : state.effects) {
        const std::optional<std::uint32_t> range = resolve_state_effect(names_, ref);
        if (!range) continue;
        state_ranges.push_back(*range);
        const std::optional<std::string_view> locator =
            ref.locator ? std::optional<std::string_view>(*ref.locator) : std::nullopt;
        places.emplace_back(*range, names_.place_code(locator));
      }
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
  }
  state_referenced_ = held_entries(set.emitters.size(), state_ranges);
  std::vector<std::uint32_t> moment_ranges;
  for (const NamedEffect& named : set.named) {
    if (std::find(kMomentNames.begin(), kMomentNames.end(), named.name) != kMomentNames.end()) {
      moment_ranges.push_back(pack_entry_range(named.first, named.end));
    }
  }
  moment_entries_ = held_entries(set.emitters.size(), moment_ranges);
  for (const std::vector<StateFacts>& controller : facts_) {
    auto& walks = walks_.emplace_back();
    for (const StateFacts& fact : controller) {
      auto& candidates = walks.emplace_back();
      if (!fact.final_state) continue;
      std::vector<std::uint32_t> steady;
      for (const AnimationTimeFact& item : fact.animation_times) {
        const bool constant = std::find(fact.constant_weight_animations.begin(),
                                        fact.constant_weight_animations.end(),
                                        item.animation) != fact.constant_weight_animations.end();
        if (item.time_kind == AnimationTimeKind::kNone && constant)
          steady.push_back(item.animation);
      }
      std::sort(steady.begin(), steady.end());
      steady.erase(std::unique(steady.begin(), steady.end()), steady.end());
      for (const std::uint32_t index : steady) {
        if (!valid(index)) continue;
        const Animation& animation = animations[index];
        if (animation.loop != LoopMode::kLoop || !has_positive_constant_weight(animation)) continue;
        const auto pair = eval_constant_pair(animation.start_delay, animation.loop_delay);
        if (pair) candidates.push_back({index, pair->first, pair->second});
      }
    }
  }
  // Animations that fire nothing count nothing: only the others are looked at per entry.
  const auto fires_nothing = [&](std::uint32_t animation) {
    return !valid(animation) || groups_[animation].empty();
  };
  for (std::vector<StateFacts>& controller : facts_) {
    for (StateFacts& fact : controller) {
      std::erase_if(fact.animation_times,
                    [&](const AnimationTimeFact& item) { return fires_nothing(item.animation); });
    }
  }
  for (const ControllerDef& controller : controllers.controllers) {
    auto& states = state_fires_.emplace_back();
    for (const ControllerState& state : controller.states) {
      auto& played = states.emplace_back();
      for (const StateAnimation& animation : state.animations) {
        if (!animation.animation_index || fires_nothing(*animation.animation_index)) continue;
        const std::uint32_t index = *animation.animation_index;
        played.emplace_back(index, state.anim_time_update || animations[index].anim_time_update);
      }
    }
  }
}

std::span<const EntryFire> Estimator::fires(std::uint32_t animation) {
  EntryFires& found = fires_[animation];
  if (found.found) return found.fires;
  found.found = true;
  fires_found_.push_back(animation);
  holding_.clear();
  group_ranges_[animation].for_each_holding(entry_, [&](std::size_t g) { holding_.push_back(g); });
  found.group = holding_.size() == 1 ? holding_[0] : kNoGroup;
  if (holding_.size() == 1) {
    found.fires = groups_[animation][holding_[0]].fires;
  } else {
    // Groups hold disjoint events: in event order whatever order they were met in.
    found.merged.clear();
    for (const std::size_t g : holding_) {
      const std::vector<EntryFire>& group = groups_[animation][g].fires;
      found.merged.insert(found.merged.end(), group.begin(), group.end());
    }
    std::sort(found.merged.begin(), found.merged.end(),
              [](const EntryFire& a, const EntryFire& b) { return a.position < b.position; });
    found.fires = found.merged;
  }
  return found.fires;
}

std::uint64_t Estimator::times(std::uint32_t animation, double window, bool may_loop,
                               double delay) {
  const std::span<const EntryFire> fired = fires(animation);
  const std::size_t group = fires_[animation].group;
  if (group == kNoGroup || fired.size() < kSharedTimesFires) {
    return effect_times_in_state(fired, animations_[animation], window, may_loop, delay);
  }
  const auto [found, added] =
      group_times_.try_emplace({animation, group, std::bit_cast<std::uint64_t>(window), may_loop,
                                std::bit_cast<std::uint64_t>(delay)},
                               0);
  if (added) {
    found->second = effect_times_in_state(fired, animations_[animation], window, may_loop, delay);
  }
  return found->second;
}

// Looping as far as the upper loop-delay bound allows.
std::uint64_t Estimator::times_upper(std::uint32_t animation, double window) {
  const std::optional<double> upper = delays_[animation].upper;
  return times(animation, window, upper.has_value(), upper.value_or(0.0));
}

// A trigger per guard window of the animation's events that fire the entry.
std::uint64_t Estimator::events_in_window(std::uint32_t animation) {
  const auto count = static_cast<std::uint64_t>(fires(animation).size());
  if (count == 0) return 0;
  const Animation& played = animations_[animation];
  double guard = kGuardWindowSeconds;
  if (played.loop == LoopMode::kLoop) {
    guard = nan_min(
        static_cast<double>(played.animation_length) + delays_[animation].lower - kLoopGuardMargin,
        kGuardWindowSeconds);
  }
  if (!(guard > 0.0)) return saturating_mul(count, kMaxWindowCount);
  return saturating_mul(
      count, clamped_ceil((windows_.window - kWindowMargin) / guard, 1, kMaxWindowCount));
}

std::uint64_t Estimator::walk(std::size_t controller, std::size_t fact) {
  const std::vector<WalkCandidate>& candidates = walks_[controller][fact];
  const auto walk_fires = [&] {
    std::vector<WalkedAnimation> walked;
    for (const WalkCandidate& candidate : candidates) {
      const std::span<const EntryFire> fired = fires(candidate.animation);
      if (fired.empty()) continue;
      const double length = animations_[candidate.animation].animation_length;
      walked.push_back({candidate.start_delay, candidate.loop_delay + length,
                        std::vector<EntryFire>(fired.begin(), fired.end())});
    }
    return walk_state_graph(walked, windows_.window);
  };
  std::vector<std::size_t> groups;
  std::size_t fired_count = 0;
  for (const WalkCandidate& candidate : candidates) {
    const std::span<const EntryFire> fired = fires(candidate.animation);
    const std::size_t group = fires_[candidate.animation].group;
    if (!fired.empty() && group == kNoGroup) return walk_fires();
    groups.push_back(group);
    fired_count += fired.size();
  }
  if (fired_count < kSharedTimesFires) return walk_fires();
  const auto [found, added] = group_walks_.try_emplace(
      {controller, fact, std::bit_cast<std::uint64_t>(windows_.window), std::move(groups)}, 0);
  if (added) found->second = walk_fires();
  return found->second;
}

std::uint64_t Estimator::peak() {
  const double window = windows_.window;
  std::uint64_t best = 0;
  for (std::size_t c = 0; c < facts_.size(); ++c) {
    for (std::size_t f = 0; f < facts_[c].size(); ++f) {
      for (const AnimationTimeFact& item : facts_[c][f].animation_times) {
        if (!valid(item.animation)) continue;
        if (item.time_kind == AnimationTimeKind::kNone) {
          best = std::max(best, times_upper(item.animation, window));
        } else if (item.time_kind == AnimationTimeKind::kLinear) {
          best = std::max(best, times_upper(item.animation, item.rate * window));
        }
      }
      best = std::max(best, walk(c, f));
    }
  }
  for (const std::uint64_t clip : clips_) {
    if (valid(clip)) best = std::max(best, times_upper(static_cast<std::uint32_t>(clip), window));
  }
  for (const CosmeticReaction& reaction : reactions_) {
    if (!reaction.play || !valid(*reaction.play)) continue;
    if (reaction.on == kReactionWhile) {
      best = std::max(best, times_upper(*reaction.play, window));
    } else {
      best = std::max(best, times(*reaction.play, window, false, 0.0));
    }
  }
  return best;
}

bool Estimator::in_moment() const {
  return moment_entries_[entry_] != 0;
}

bool Estimator::owns_effect(const CosmeticReaction& reaction) const {
  if (!reaction.effect || *reaction.effect >= set_.named.size()) return false;
  const NamedEffect& named = set_.named[*reaction.effect];
  return entry_ >= named.first && entry_ < named.end;
}

bool in_emitter_range(const EffectSet& set, std::size_t entry) {
  return entry >= set.emitter_first && entry < set.emitter_end;
}

std::uint64_t Estimator::direct_starts() {
  const EffectEntry& entry = set_.emitters[entry_];
  std::uint64_t starts = 0;
  if (in_emitter_range(set_, entry_)) starts = is_expression(entry) ? kAllOnes : 1;
  if (in_moment()) {
    starts = add(starts, clamped_ceil((windows_.window - kWindowMargin) / kMomentSeconds, 1,
                                      kMaxWindowCount));
  }
  for (const CosmeticReaction& reaction : reactions_) {
    if (owns_effect(reaction)) starts = add(starts, owner_signal(reaction) ? kAllOnes : 1);
  }
  return state_referenced_[entry_] != 0 ? kAllOnes : starts;
}

std::uint64_t Estimator::chained_starts(std::uint64_t clips_peak) {
  std::uint64_t state_sum = 0;
  for (const std::vector<StateFacts>& controller : facts_) {
    for (const StateFacts& fact : controller) {
      for (const AnimationTimeFact& item : fact.animation_times) {
        if (!valid(item.animation) || fires(item.animation).empty()) continue;
        const bool unbounded = item.time_kind != AnimationTimeKind::kNone || fact.re_enterable;
        state_sum = add(state_sum, unbounded ? kAllOnes : chained(item.animation));
      }
    }
  }
  std::uint64_t starts = std::max(clips_peak, state_sum);
  const bool own_particle = is_own_particle_entry(set_.emitters[entry_]);
  for (const CosmeticReaction& reaction : reactions_) {
    if (!reaction.play || !valid(*reaction.play) || fires(*reaction.play).empty()) continue;
    if (!owner_signal(reaction)) {
      starts = add(starts, chained(*reaction.play));
    } else {
      starts = add(starts, own_particle ? events_in_window(*reaction.play) : kAllOnes);
    }
  }
  return starts;
}

// The heaviest walk of at most five states from the reachable ones, each state weighing the
// chained starts of its animations; an animation that keeps its own time counts at least one
// start per guard window.
std::uint64_t Estimator::controller_chain(std::size_t controller) {
  const ControllerDef& def = controllers_.controllers[controller];
  std::vector<std::uint64_t> value(def.states.size(), 0);
  for (std::size_t s = 0; s < def.states.size(); ++s) {
    for (const auto& [index, own_time] : state_fires_[controller][s]) {
      std::uint64_t starts = chained(index);
      if (own_time && starts > 0) starts = std::max(starts, windows_.guards);
      value[s] = add(value[s], starts);
    }
  }
  return heaviest_state_walk(def, value);
}

std::uint64_t Estimator::sustained_starts(std::uint64_t clips_peak) {
  std::uint64_t chains = 0;
  for (std::size_t c = 0; c < facts_.size() && c < controllers_.controllers.size(); ++c) {
    chains = add(chains, controller_chain(c));
  }
  std::uint64_t starts = std::max(chains, clips_peak);
  for (const CosmeticReaction& reaction : reactions_) {
    if (!reaction.play || !valid(*reaction.play)) continue;
    starts =
        add(starts, owner_signal(reaction) ? events_in_window(*reaction.play)
                                           : times(*reaction.play, windows_.window, false, 0.0));
  }
  return starts;
}

// The different guard subs with which the states of one controller fire the entry.
std::uint64_t Estimator::distinct_state_subs(std::size_t controller) const {
  std::vector<std::uint32_t> subs;
  for (const auto& [range, place] : state_places_[controller]) {
    if (range_holds(range, entry_)) subs.push_back(place_guard_sub(set_, entry_, place));
  }
  std::sort(subs.begin(), subs.end());
  return static_cast<std::uint64_t>(std::unique(subs.begin(), subs.end()) - subs.begin());
}

std::uint64_t Estimator::direct_sustained_starts() {
  const EffectEntry& entry = set_.emitters[entry_];
  const std::uint64_t guards = windows_.guards;
  std::uint64_t starts = 0;
  if (in_emitter_range(set_, entry_)) starts = is_expression(entry) ? guards : 1;
  if (in_moment()) starts = add(starts, 1);
  for (const CosmeticReaction& reaction : reactions_) {
    if (owns_effect(reaction)) starts = add(starts, owner_signal(reaction) ? guards : 1);
  }
  for (std::size_t c = 0; c < state_places_.size(); ++c) {
    starts = add(starts, saturating_mul(guards, distinct_state_subs(c)));
  }
  return starts;
}

InstanceEstimate Estimator::estimate(std::size_t entry_index) {
  entry_ = entry_index;
  for (const std::uint32_t animation : fires_found_) fires_[animation].found = false;
  fires_found_.clear();

  const EffectEntry& entry = set_.emitters[entry_];
  double lifetime = 0.0;
  if (entry.has_particle == 1 && entry.particle < set_.particles.size()) {
    lifetime = nan_max(static_cast<double>(set_.particles[entry.particle].lifetime_bound), 0.0);
  }
  double window = lifetime;
  if (entry.spawn_mode == SpawnMode::steady && is_once(entry)) {
    window += nan_max(
        static_cast<double>(std::get<EmitterLifetimeOnce>(entry.lifetime).active_time), 0.0);
  }
  windows_ = {window, speed_ * window,
              clamped_ceil((window - kWindowMargin) / kGuardWindowSeconds, 1, kMaxWindowCount)};
  const std::uint64_t unbounded =
      entry.spawn_mode == SpawnMode::steady ? !is_once(entry) : is_looping(entry);

  std::uint64_t clips_peak = 0;
  for (const std::uint64_t clip : clips_) {
    if (valid(clip)) clips_peak = std::max(clips_peak, chained(static_cast<std::uint32_t>(clip)));
  }
  const std::uint64_t direct = direct_starts();
  std::uint64_t runs = add(unbounded, std::max<std::uint64_t>(peak(), direct > 0 ? 1 : 0));
  runs = std::max<std::uint64_t>(runs, 2);
  const std::uint64_t starts =
      std::max(runs, add(add(unbounded, direct), chained_starts(clips_peak)));
  const std::uint64_t sustained =
      add(add(unbounded, sustained_starts(clips_peak)), direct_sustained_starts());
  return {runs, starts, std::min(starts, std::max(runs, sustained))};
}

}  // namespace

std::vector<EntryFire> entry_fires(const EffectSet& set, const Animation& animation,
                                   std::size_t entry) {
  std::vector<EntryFire> fires;
  for (const FiringEvent& event : firing_events(EffectNameIndex(set), animation)) {
    if (range_holds(event.range, entry)) fires.push_back({event.time, event.position});
  }
  return fires;
}

std::uint64_t effect_times_in_state(std::span<const EntryFire> fires, const Animation& animation,
                                    double window, bool may_loop, double loop_delay) {
  if (fires.empty()) return 0;
  const double period = loop_delay + static_cast<double>(animation.animation_length);
  const bool looping =
      animation.loop == LoopMode::kLoop && may_loop && std::isfinite(period) && period > 0.0;
  double span = window - kWindowMargin;
  if (std::isnan(span)) span = -kWindowMargin;
  // Fires at infinite times never share a window with another fire; they still make the entry
  // one that the animation fires.
  const std::vector<double> times = finite_times(fires);
  std::uint64_t best = 0;
  if (!looping) {
    best = largest_window(times, span);
  } else {
    std::uint64_t segments = 0;
    for (const double start : times) {
      best = std::max(best, looping_window(times, start, span, period, segments));
      if (best >= kMaxWindowCount) break;
    }
  }
  return std::clamp<std::uint64_t>(best, 1, kMaxWindowCount);
}

std::uint64_t walk_state_graph(std::span<const WalkedAnimation> animations, double window) {
  // An animation without a positive period repeats without end at one moment; it has no rhythm
  // to walk, so it is left out rather than divided by.
  std::vector<const WalkedAnimation*> kept;
  for (const WalkedAnimation& animation : animations) {
    if (!animation.fires.empty() && std::isfinite(animation.period) && animation.period > 0.0 &&
        std::isfinite(animation.start_delay)) {
      kept.push_back(&animation);
    }
  }
  if (kept.size() < 2) return 0;
  double longest = 0.0;
  double fires_per_second = 0.0;
  for (const WalkedAnimation* animation : kept) {
    longest = std::max(longest, animation->period);
    fires_per_second += static_cast<double>(animation->fires.size()) / animation->period;
  }
  const double horizon =
      nan_min(nan_max(2.0 * window, kWalkPeriods * longest), kWalkFires / fires_per_second);

  std::vector<std::pair<double, std::uint32_t>> fired;  // (time, sub)
  for (const WalkedAnimation* animation : kept) {
    const std::uint64_t repeats =
        clamped_ceil((horizon - animation->start_delay) / animation->period, 1,
                     static_cast<std::uint64_t>(kWalkFires) + 1);
    for (std::uint64_t k = 0; k < repeats; ++k) {
      const double base = animation->start_delay + static_cast<double>(k) * animation->period;
      for (const EntryFire& fire : animation->fires) {
        const double time = base + static_cast<double>(fire.time);
        if (std::isfinite(time)) fired.emplace_back(time, fire.position);
      }
    }
  }
  // A fire with the same guard sub as a kept one within kSameStartSeconds is the same start.
  std::sort(fired.begin(), fired.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second < b.second;
    return a.first < b.first;
  });
  std::vector<double> starts;
  for (std::size_t i = 0; i < fired.size();) {
    std::size_t j = i;
    double last = fired[i].first;
    starts.push_back(last);
    for (++j; j < fired.size() && fired[j].second == fired[i].second; ++j) {
      if (fired[j].first - last <= kSameStartSeconds) continue;
      last = fired[j].first;
      starts.push_back(last);
    }
    i = j;
  }
  std::sort(starts.begin(), starts.end());
  return std::min(largest_window(starts, window - kWindowMargin), kMaxWindowCount);
}

std::vector<InstanceEstimate> estimate_effect_instances(
    const EffectSet& set, std::span<const Animation> animations, const ControllerSet& controllers,
    std::span<const CosmeticReaction> reactions, std::span<const std::uint64_t> playable_clips) {
  Estimator estimator(set, animations, controllers, reactions, playable_clips);
  std::vector<InstanceEstimate> estimates;
  estimates.reserve(set.emitters.size());
  for (std::size_t e = 0; e < set.emitters.size(); ++e) estimates.push_back(estimator.estimate(e));
  return estimates;
}

}  // namespace brisklume
