/*
 * Runs one frame for one wearer as a fixed sequence of passes over a shared frame, and works out
 * where each part of the wearer's state begins. The layout comes first, and a state too short for
 * it ends the call before anything is touched. The passes then go from the entries' own lifetimes
 * to the triggers, and collected fires are carried out twice: after the timeline and state passes,
 * and again at the end.
 */
#include "effects/engine/effect_engine.hpp"

#include <algorithm>

#include "effects/engine/effect_clip_plays.hpp"
#include "effects/engine/effect_clip_runs.hpp"
#include "effects/engine/effect_emitter_steps.hpp"
#include "effects/engine/effect_engine_frame.hpp"
#include "effects/engine/effect_fires.hpp"
#include "effects/engine/effect_reaction_steps.hpp"
#include "effects/engine/effect_state_requests.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

bool any_particle_entry(const EffectSet& set) {
  return std::any_of(set.emitters.begin(), set.emitters.end(),
                     [](const EffectEntry& entry) { return entry.has_particle != 0; });
}

}  // namespace

EffectStateLayout effect_state_layout(const EffectSet& set) {
  const std::uint64_t entries = set.emitters.size();
  // Without one span per entry, an entry gets two instances of three floats.
  std::uint64_t instance_floats = saturating_mul<std::uint64_t>(entries, 6);
  if (set.instance_layout.size() == entries) {
    instance_floats = 0;
    if (!set.instance_layout.empty()) {
      const EffectInstanceSpan& last = set.instance_layout.back();
      // Counts on the last span reaching furthest: one at float 12 with 3 instances makes 21
      // instance floats.
      instance_floats =
          saturating_add(last.first_float, saturating_mul<std::uint64_t>(last.count, 3));
    }
  }
  EffectStateLayout layout;
  layout.clip_slots = instance_floats;
  // With no particle entry there are no clip slots, and the guards follow the instance floats
  // directly.
  layout.clip_pairs =
      any_particle_entry(set) ? std::min<std::uint64_t>(set.clip_count, effect_clips) : 0;
  layout.guards = saturating_add<std::uint64_t>(layout.clip_slots, 2 * layout.clip_pairs);
  layout.last_frame = saturating_add<std::uint64_t>(layout.guards, set.trigger_guards.size());
  return layout;
}

std::int32_t emit_effect_events(const EffectSet& set, WearerEffectView wearer,
                                const EffectFrameInput& input, const EffectTriggers& triggers,
                                std::vector<StagedEffectEvent>& staged,
                                EffectEngineScratch& scratch) {
  const EffectStateLayout layout = effect_state_layout(set);
  // last_frame is the highest index the layout uses, so it must lie inside the state.
  if (layout.last_frame >= wearer.state.size()) return input.molang_budget;
  EffectEngineFrame frame = begin_effect_frame(set, wearer, input, layout, staged, scratch);
  rephase_looping_instances(frame);
  if (input.events != 0) auto_start_emitters(frame);
  run_expression_lifetimes(frame);
  run_clip_runs(frame, triggers);
  run_clip_plays(frame, triggers.clip_plays);
  run_state_requests(frame, triggers.state_requests);
  // Carried out here so that the reactions meet the instances these fires started.
  flush_deferred_fires(frame);
  run_reactions(frame, triggers.reactions);
  run_fire_requests(frame, triggers.fire_requests);
  flush_deferred_fires(frame);
  // A budget that was already spent (or overdrawn) comes back as it was.
  if (input.molang_budget <= 0) return input.molang_budget;
  return static_cast<std::int32_t>(frame.budgets.frame.remaining);
}

}  // namespace brisklume
