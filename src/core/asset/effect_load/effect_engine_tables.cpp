/*
 * Turns a loaded bundle's effects, animations, controllers and reactions into the flat tables the
 * effect engine reads. Event and state references first become packed entry ranges through
 * EffectNameIndex, and two small caches keep the entries and measures of each distinct range so
 * that repeated references stay cheap. load_effect_engine_tables stores the instance estimates and
 * hands them to fill_effect_engine_tables, which runs the steps in a fixed order. The trigger
 * guards have to be in the set before the state tables are built, because measuring a state
 * reference reads them.
 */
#include "asset/effect_load/effect_engine_tables.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "asset/bundle_load.hpp"
#include "asset/effect_load/instance_estimate.hpp"
#include "asset/effect_load/state_walk.hpp"
#include "asset/sections/reactions.hpp"
#include "controller/controller_catch_up.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "effects/engine/effect_reference.hpp"
#include "effects/read/effect_name_index.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Reactions other than "while" ones count twice, but only this many of them.
constexpr std::uint64_t kCountedStartReactions = 8;
// A guard may not cut off the next fire of the same effect just within its window.
constexpr double kGuardStepMargin = 0.001;

// Keeps the first kMaxReactions in their original order, so a position in the result is still the
// reaction's own index, which collect_trigger_guards puts into the guard key.
std::span<const CosmeticReaction> effect_reactions(std::span<const CosmeticReaction> reactions) {
  return reactions.first(std::min(reactions.size(), kMaxReactions));
}

// The entries [first, end) of the named effect an event fires: a particle event's effect, or a
// sound event's name when it names no sound.
std::optional<std::uint32_t> event_range(const EffectNameIndex& names,
                                         const AnimationEvent& event) {
  if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
    return names.alias(particle->effect, EffectReferenceKind::effect);
  }
  if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
    return names.alias(sound->effect, EffectReferenceKind::sound);
  }
  return std::nullopt;
}

// Gives the same packed form as event_range, so states and events can share the range caches;
// empty when the name resolves to no named effect.
std::optional<std::uint32_t> reference_range(const EffectNameIndex& names,
                                             const StateEffect& reference) {
  return names.alias(reference.effect, reference.kind == StateEffectKind::kSound
                                           ? EffectReferenceKind::sound
                                           : EffectReferenceKind::effect);
}

// The own particle entries of a packed range, in order.
template <class Visit>
void for_own_particle_entries(const EffectSet& set, std::uint32_t range, Visit visit) {
  // The high 16 bits hold the end, which is exclusive, and the low 16 bits the first entry:
  // 0x00050002 visits entries 2, 3 and 4. The end is cut to the emitters present, and a first at
  // or past it visits nothing. Since the end is at most 65535, the cast of e below loses nothing.
  const std::size_t end = std::min<std::size_t>(range >> 16, set.emitters.size());
  for (std::size_t e = range & 0xFFFFu; e < end; ++e) {
    if (is_own_particle_entry(set.emitters[e])) visit(static_cast<std::uint16_t>(e));
  }
}

// The own particle entries of each distinct range, found once: thousands of events or state
// references may fire one range of thousands of entries that are mostly not own particles.
class OwnEntries {
 public:
  explicit OwnEntries(const EffectSet& set) : set_(set) {}

  // The returned reference stays valid while other ranges are looked up, because an unordered_map
  // does not move its elements when it grows.
  const std::vector<std::uint16_t>& operator()(std::uint32_t range) {
    const auto found = entries_.try_emplace(range);
    std::vector<std::uint16_t>& entries = found.first->second;
    // Whether the key is new decides, not whether the list is empty, so a range without own
    // particle entries is also walked just once.
    if (found.second) {
      for_own_particle_entries(set_, range, [&](std::uint16_t e) { entries.push_back(e); });
    }
    return entries;
  }

 private:
  const EffectSet& set_;
  std::unordered_map<std::uint32_t, std::vector<std::uint16_t>> entries_;
};

// Sorting has to come first, as unique drops only neighbouring repeats. The order starts with the
// entry although a guard's fields start with the key.
void sort_trigger_guards(std::vector<TriggerGuard>& guards) {
  std::sort(guards.begin(), guards.end(), [](const TriggerGuard& a, const TriggerGuard& b) {
    return std::tie(a.entry, a.key, a.sub) < std::tie(b.entry, b.key, b.sub);
  });
  guards.erase(std::unique(guards.begin(), guards.end()), guards.end());
}

// A clip whose timeline fires effects: a particle event, or a sound event naming a named effect
// rather than a sound.
bool is_effect_animation(const EffectNameIndex& names, const Animation& animation) {
  return std::any_of(animation.events.begin(), animation.events.end(), [&](const auto& event) {
    if (std::holds_alternative<ParticleEffectEvent>(event.payload)) return true;
    const auto* sound = std::get_if<SoundEffectEvent>(&event.payload);
    return sound != nullptr && names.alias(sound->effect, EffectReferenceKind::sound).has_value();
  });
}

// measure_effect_entries once per distinct range: every event of a timeline may fire one named
// effect of thousands of entries.
class RangeReaches {
 public:
  explicit RangeReaches(const EffectSet& set) : set_(set) {}

  EffectReach operator()(std::optional<std::uint32_t> range) {
    // Without a range there is no key to store the result under, so this case goes straight to the
    // measuring function.
    if (!range) return measure_effect_entries(set_, range);
    const auto [found, added] = reaches_.try_emplace(*range);
    if (added) found->second = measure_effect_entries(set_, range);
    return found->second;
  }

 private:
  const EffectSet& set_;
  std::unordered_map<std::uint32_t, EffectReach> reaches_;
};

// A sum past 32 bits stays at the largest key instead of wrapping round to the low keys of other
// sources.
std::uint32_t guard_key(std::uint64_t base, std::uint64_t offset) {
  return saturate_cast<std::uint32_t>(saturating_add(base, offset));
}

// Catch-up steps of a guard window, at least one.
std::uint32_t guard_steps(float guard) {
  // The margin is a thousandth of a step. A guard of 2.0005 steps gives ceil(1.9995) = 2, where
  // plain rounding up would give 3 and hold back a fire exactly two steps later; 2.5 steps still
  // give 3. A zero guard comes out as 0 and is raised to 1 below.
  const double steps =
      std::ceil(static_cast<double>(guard) / kCatchUpStepSeconds - kGuardStepMargin);
  return std::max<std::uint32_t>(saturate_cast<std::uint32_t>(steps), 1);
}

}  // namespace

std::uint64_t effect_clip_demand(std::span<const std::uint8_t> effect_clip,
                                 const ControllerSet& controllers,
                                 std::span<const CosmeticReaction> reactions) {
  // A missing clip index and one outside the flag table both count as playing no effect clip, so
  // callers need no range check of their own.
  const auto plays_effect_clip = [&](std::optional<std::uint32_t> clip) {
    return clip && *clip < effect_clip.size() && effect_clip[*clip] != 0;
  };
  std::uint64_t clips = 0;
  for (const ControllerDef& controller : controllers.controllers) {
    // A state weighs as many effect clips as its animation list names, with a clip listed twice
    // counting twice. Each controller then adds only its heaviest walk, not the sum of its states.
    std::vector<std::uint64_t> weights(controller.states.size(), 0);
    for (std::size_t s = 0; s < controller.states.size(); ++s) {
      for (const StateAnimation& played : controller.states[s].animations) {
        if (plays_effect_clip(played.animation_index)) ++weights[s];
      }
    }
    clips = saturating_add(clips, heaviest_state_walk(controller, weights));
  }
  // The floor of one applies to the controllers' share before the reactions are added. With no
  // effect clip in any state, two "while" reactions and ten others, the result is 1 + 2 + 2 * 8 =
  // 19.
  clips = std::max<std::uint64_t>(clips, 1);
  std::uint64_t holding = 0;
  std::uint64_t starting = 0;
  for (const CosmeticReaction& reaction : effect_reactions(reactions)) {
    if (!plays_effect_clip(reaction.play)) continue;
    ++(reaction.on == kReactionWhile ? holding : starting);
  }
  clips = saturating_add(clips, holding);
  return saturating_add(clips, 2 * std::min(starting, kCountedStartReactions));
}

std::uint8_t count_effect_clips(const EffectSet& set, std::span<const Animation> animations,
                                const ControllerSet& controllers,
                                std::span<const CosmeticReaction> reactions) {
  const EffectNameIndex names(set);
  std::vector<std::uint8_t> effect_clip(animations.size());
  for (std::size_t a = 0; a < animations.size(); ++a) {
    effect_clip[a] = is_effect_animation(names, animations[a]) ? 1 : 0;
  }
  // This early return is what makes 0 possible, since effect_clip_demand never gives less than 1.
  if (std::find(effect_clip.begin(), effect_clip.end(), 1) == effect_clip.end()) return 0;
  // The bound is applied in 64 bits before narrowing; casting first would turn a demand of 256
  // into 0.
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(
      effect_clip_demand(effect_clip, controllers, reactions), effect_clips));
}

std::vector<TriggerGuard> collect_trigger_guards(const EffectSet& set,
                                                 std::span<const Animation> animations,
                                                 const ControllerSet& controllers,
                                                 std::span<const CosmeticReaction> reactions) {
  const EffectNameIndex names(set);
  OwnEntries own_entries(set);
  std::vector<TriggerGuard> guards;
  // Repeats are dropped whenever this many records pile up, so that the list never holds more
  // than twice the bound; past the bound collecting stops.
  constexpr std::size_t kCompactAt = 2 * kMaxTriggerGuards;
  bool over = false;
  // Compacting only at 2 * 4096 = 8192 records means each pass that lets collecting go on frees at
  // least half the list, so sorting stays rare. If 5000 of the 8192 are distinct, over is set and
  // nothing more is added. A list that ends at 5000 without reaching 8192 leaves over false, which
  // is why the caller checks the returned size instead.
  const auto add = [&](const TriggerGuard& guard) {
    guards.push_back(guard);
    if (guards.size() < kCompactAt) return;
    sort_trigger_guards(guards);
    over = guards.size() > kMaxTriggerGuards;
  };
  const auto guard_range = [&](std::uint32_t key, std::uint32_t range, auto sub_of) {
    for (const std::uint16_t entry : own_entries(range)) {
      if (over) return;
      add({key, entry, sub_of(entry)});
    }
  };
  const std::span<const CosmeticReaction> counted = effect_reactions(reactions);
  for (std::size_t r = 0; r < counted.size() && !over; ++r) {
    const CosmeticReaction& reaction = counted[r];
    // The reaction's own effect is handled before the clip check below, so a reaction that plays
    // no clip still gets these guards.
    if (reaction.effect && *reaction.effect < set.named.size()) {
      const NamedEffect& named = set.named[*reaction.effect];
      guard_range(guard_key(r, 0), pack_entry_range(named.first, named.end),
                  [](std::uint16_t) { return 0u; });
    }
    if (!reaction.play || *reaction.play >= animations.size()) continue;
    const Animation& played = animations[*reaction.play];
    for (std::size_t i = 0; i < played.events.size() && !over; ++i) {
      // Events after the clip's end get no guard. Written as a negated comparison, the test also
      // skips an event when either time is NaN.
      if (!(played.events[i].time <= played.animation_length)) continue;
      if (const std::optional<std::uint32_t> range = event_range(names, played.events[i])) {
        // The event's position becomes the sub, so two events of one clip that fire the same
        // effect keep separate guards.
        const auto position = saturate_cast<std::uint32_t>(i);
        guard_range(guard_key(r, kPlayGuardKeyFirst), *range,
                    [&](std::uint16_t) { return position; });
      }
    }
  }
  // References of one controller that fire the same range at the same place add the same guards.
  std::unordered_set<std::uint64_t> fired;
  for (std::size_t c = 0; c < controllers.controllers.size() && !over; ++c) {
    // The key names the controller and not the state, so states of one controller that fire the
    // same entry with the same sub share a guard. For the same reason the set of fired pairs is
    // emptied for each controller.
    const std::uint32_t key = guard_key(c, kStateGuardKeyFirst);
    fired.clear();
    for (const ControllerState& state : controllers.controllers[c].states) {
      for (const StateEffect& reference : state.effects) {
        const std::optional<std::uint32_t> range = reference_range(names, reference);
        if (!range) continue;
        const std::uint32_t place = names.place_code(reference.locator);
        // Range and place fill separate halves of the 64-bit value, so different pairs can't
        // collide.
        if (!fired.insert((std::uint64_t{*range} << 32) | place).second) continue;
        guard_range(key, *range,
                    [&](std::uint16_t entry) { return place_guard_sub(set, entry, place); });
      }
    }
  }
  // Among the entries the manifest's emitters array starts, only those with an expression lifetime
  // and a spawn mode other than manual need a guard. They share one key and differ by entry alone.
  for_own_particle_entries(
      set, pack_entry_range(set.emitter_first, set.emitter_end), [&](std::uint16_t e) {
        const EffectEntry& entry = set.emitters[e];
        if (!over && std::holds_alternative<EmitterLifetimeExpression>(entry.lifetime) &&
            entry.spawn_mode != SpawnMode::manual) {
          add({kEmitterGuardKey, e, 0});
        }
      });
  // Records added since the last compaction are still unsorted and may repeat, so the promised
  // order depends on this last pass.
  sort_trigger_guards(guards);
  return guards;
}

void fill_instance_tables(EffectSet& set, std::span<const InstanceEstimate> estimates) {
  set.instance_layout.clear();
  set.instance_caps.clear();
  std::uint64_t first = 0;
  for (const InstanceEstimate& estimate : estimates) {
    // Space is laid out for the bounded starts, while the cap may be lower. With a bound of at
    // least 4, starts 4 and live 2 followed by starts 3 and live 5 give layouts {0, 4} and {12, 3}
    // with caps 2 and 3; the second begins at 12 because four instances take three floats each.
    const std::uint64_t count = std::min(estimate.starts, kMaxEntryInstances);
    set.instance_layout.push_back({first, count});
    set.instance_caps.push_back(std::min(count, estimate.live));
    first = saturating_add(first, 3 * count);
  }
}

std::vector<AnimationEffectReach> animation_effect_table(const EffectSet& set,
                                                         std::span<const Animation> animations) {
  const EffectNameIndex names(set);
  RangeReaches reaches(set);
  std::vector<AnimationEffectReach> table;
  table.reserve(animations.size());
  for (const Animation& animation : animations) {
    // Every animation gets a row, even one that fires nothing, so the table can be indexed by
    // animation.
    AnimationEffectReach& reach = table.emplace_back();
    for (const AnimationEvent& event : animation.events) {
      const std::optional<std::uint32_t> range = event_range(names, event);
      if (!range) continue;
      const EffectReach measured = reaches(range);
      reach.fires = 1;
      reach.reach = nan_max(reach.reach, measured.reach);
      reach.span = nan_max(reach.span, measured.span);
    }
  }
  return table;
}

void fill_state_effect_tables(ControllerSet& controllers, const EffectSet& set) {
  controllers.state_effect_measures.clear();
  controllers.state_guard_entries.clear();
  controllers.state_guards.clear();
  controllers.state_guard_steps.clear();
  const EffectNameIndex names(set);
  RangeReaches reaches(set);
  OwnEntries own_entries(set);
  // Maps controller, entry and sub to a position in state_guards, so references that share all
  // three point at one guard.
  std::map<std::tuple<std::uint32_t, std::uint16_t, std::uint32_t>, std::uint64_t> positions;
  for (std::size_t c = 0; c < controllers.controllers.size(); ++c) {
    const auto controller = saturate_cast<std::uint32_t>(c);
    auto& states = controllers.state_effect_measures.emplace_back();
    for (const ControllerState& state : controllers.controllers[c].states) {
      auto& measures = states.emplace_back();
      for (const StateEffect& reference : state.effects) {
        const std::optional<std::uint32_t> range = reference_range(names, reference);
        const EffectReach reach = reaches(range);
        // Each reference gets a measure, including one whose name resolves to nothing, so the
        // nested lists keep the shape of controllers, states and references.
        StateEffectMeasure& measure = measures.emplace_back(
            StateEffectMeasure{.reach = reach.reach, .span = reach.span, .guard = reach.guard});
        // first and end mark a half-open stretch of the flat pair list; they stay equal when the
        // reference adds no pairs.
        measure.first = controllers.state_guard_entries.size();
        if (reach.guard > 0.0f && range &&
            controllers.state_guard_entries.size() <= kMaxStateGuardEntries) {
          const std::uint32_t place = names.place_code(reference.locator);
          for (const std::uint16_t entry : own_entries(*range)) {
            // Tested for each entry because a single range may cross the bound. The list therefore
            // stops at one pair more than kMaxStateGuardEntries, which is the sign
            // fill_effect_engine_tables looks for.
            if (controllers.state_guard_entries.size() > kMaxStateGuardEntries) break;
            const std::uint32_t sub = place_guard_sub(set, entry, place);
            const auto [found, added] = positions.try_emplace(std::tuple(controller, entry, sub),
                                                              controllers.state_guards.size());
            if (added) {
              // The guard and its step count are appended together, so one position serves both
              // lists.
              controllers.state_guards.push_back({controller, entry, sub});
              controllers.state_guard_steps.push_back(guard_steps(reach.guard));
            }
            controllers.state_guard_entries.push_back({entry, found->second});
          }
        }
        measure.end = controllers.state_guard_entries.size();
      }
    }
  }
}

void fill_effect_engine_tables(EffectSet& set, std::span<const Animation> animations,
                               ControllerSet& controllers,
                               std::span<const CosmeticReaction> reactions,
                               std::span<const InstanceEstimate> estimates) {
  set.clip_count = count_effect_clips(set, animations, controllers, reactions);
  set.trigger_guards = collect_trigger_guards(set, animations, controllers, reactions);
  set.guards_overflow = set.trigger_guards.size() > kMaxTriggerGuards;
  // Without its guards no state reference is measured as guarded, so the state tables stay small.
  if (set.guards_overflow) set.trigger_guards.clear();
  fill_instance_tables(set, estimates);
  controllers.animation_effect_reach = animation_effect_table(set, animations);
  // Read from the table just built, so a sound event that fires a named effect sets this flag too.
  controllers.has_particle_events = std::any_of(
      controllers.animation_effect_reach.begin(), controllers.animation_effect_reach.end(),
      [](const AnimationEffectReach& reach) { return reach.fires != 0; });
  fill_state_effect_tables(controllers, set);
  // Only ever raises the flag, so an overflow found among the trigger guards is kept.
  if (controllers.state_guard_entries.size() > kMaxStateGuardEntries) set.guards_overflow = true;
}

// The stretch of the loader that sizes what the effect engine keeps per wearer: how many
// instances of each effect entry can be alive at once, and the tables built from that.
void load_effect_engine_tables(BundleLoad& load) {
  // When the controllers do not decide what plays, only the playable clips are walked.
  const ControllerSet no_controllers;
  const PlayableClipSet& playable = load.playable_clips;
  load.instance_estimates =
      estimate_effect_instances(load.bundle.effects, load.bundle.animations,
                                playable.use_controllers ? load.controllers : no_controllers,
                                load.bundle.reactions, playable.clips);
  // The loaded controllers are passed even when the estimate ran with none, because the state
  // tables are written into them.
  fill_effect_engine_tables(load.bundle.effects, load.bundle.animations, load.controllers,
                            load.bundle.reactions, load.instance_estimates);
}

}  // namespace brisklume
