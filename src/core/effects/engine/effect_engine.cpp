#include "effects/engine/effect_engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "effects/effect_timing.hpp"
#include "effects/engine/effect_engine_call.hpp"
#include "effects/engine/effect_reference.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"

namespace brisklume {

namespace {

// The frame step of a record's first frame, when there is no previous frame time.
constexpr float kFirstFrameStep = 0.05f;
constexpr std::uint32_t kExpressionGuardKey = 0xFFFFFFFFu;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

bool any_particle_entry(const EffectSet& set) {
  return std::any_of(set.emitters.begin(), set.emitters.end(),
                     [](const EffectEntry& entry) { return entry.has_particle != 0; });
}

const EmitterLifetimeLooping* looping_of(const EffectEntry& entry) {
  return std::get_if<EmitterLifetimeLooping>(&entry.lifetime);
}

const EmitterLifetimeExpression* expression_of(const EffectEntry& entry) {
  return std::get_if<EmitterLifetimeExpression>(&entry.lifetime);
}

// The period of a looping entry that keeps its phase on the clock; 0 for any other.
double looping_period(const EffectEntry& entry) {
  const EmitterLifetimeLooping* looping = looping_of(entry);
  if (looping == nullptr || entry.spawn_mode == SpawnMode::manual) return 0.0;
  const double period =
      static_cast<double>(looping->active_time) + static_cast<double>(looping->sleep_time);
  return period > 0.0 ? period : 0.0;
}

}  // namespace

EffectStateLayout effect_state_layout(const EffectSet& set) {
  const std::uint64_t entries = set.emitters.size();
  std::uint64_t instance_floats = saturating_mul(entries, 6);
  if (set.instance_layout.size() == entries) {
    instance_floats = 0;
    if (!set.instance_layout.empty()) {
      const EffectInstanceSpan& last = set.instance_layout.back();
      instance_floats = saturating_add(last.first_float, saturating_mul(last.count, 3));
    }
  }
  EffectStateLayout layout;
  layout.clip_slots = instance_floats;
  layout.clip_pairs =
      any_particle_entry(set) ? std::min<std::uint64_t>(set.clip_count, effect_clips) : 0;
  layout.guards = saturating_add(layout.clip_slots, 2 * layout.clip_pairs);
  layout.last_frame = saturating_add(layout.guards, set.trigger_guards.size());
  return layout;
}

std::int32_t emit_effect_events(const EffectSet& set, WearerEffectView wearer,
                                const EffectFrameInput& input, const EffectTriggers& triggers,
                                std::vector<StagedEffectEvent>& staged,
                                EffectEngineScratch& scratch) {
  const EffectStateLayout layout = effect_state_layout(set);
  if (layout.last_frame >= wearer.state.size()) return input.molang_budget;
  EffectEngineCall call(set, wearer, input, triggers, staged, scratch, layout);
  return call.run();
}

EffectEngineCall::EffectEngineCall(const EffectSet& set, WearerEffectView wearer,
                                   const EffectFrameInput& input, const EffectTriggers& triggers,
                                   std::vector<StagedEffectEvent>& staged,
                                   EffectEngineScratch& scratch, const EffectStateLayout& layout)
    : set_(set),
      state_(wearer.state),
      origin_(wearer.origin),
      now_(wearer.now),
      input_(input),
      triggers_(triggers),
      staged_(staged),
      scratch_(scratch),
      layout_(layout) {}

std::int32_t EffectEngineCall::run() {
  begin_frame();
  rephase_looping_instances();
  if (input_.events != 0) auto_start_emitters();
  run_expression_lifetimes();
  run_clip_runs();
  run_clip_plays();
  run_state_requests();
  flush_deferred_fires();
  run_reactions();
  run_fire_requests();
  flush_deferred_fires();
  // A budget that was already spent (or overdrawn) comes back as it was.
  if (input_.molang_budget <= 0) return input_.molang_budget;
  return static_cast<std::int32_t>(frame_budget_.remaining);
}

void EffectEngineCall::begin_frame() {
  scratch_.fires.clear();
  scratch_.watches.clear();
  scratch_.ranges_to_stop.clear();
  scratch_.held_ranges.clear();
  scratch_.run_summaries.clear();

  float& last_frame = at(layout_.last_frame);
  const float previous = last_frame;
  last_frame = now_;
  first_frame_ = !std::isfinite(previous);
  dt_ = first_frame_ ? kFirstFrameStep : nan_max(now_ - previous, 0.0f);

  frame_budget_.remaining = static_cast<std::uint32_t>(std::max(input_.molang_budget, 0));
  frame_budget_.exhausted = frame_budget_.remaining == 0 ? 1 : 0;
  catch_up_budget_.remaining = kEffectCatchUpSteps;
  catch_up_budget_.exhausted = 0;
  seed_base_ = splitmix64_mix(input_.seed ^ kSplitMix64Gamma);
}

// A running looping instance whose start lies a whole period or more before the last cycle that
// could still show particles moves forward to that cycle, keeping its millisecond phase on the
// absolute clock.
void EffectEngineCall::rephase_looping_instances() {
  for (std::size_t entry = 0; entry < set_.emitters.size(); ++entry) {
    const double period = looping_period(set_.emitters[entry]);
    if (period <= 0.0) continue;
    const double bound =
        nan_max(static_cast<double>(entry_lifetime_bound(set_, set_.emitters[entry])), 0.0);
    const InstanceRun run = instances_of(entry);
    for (std::size_t i = 0; i < run.count; ++i) {
      const std::size_t slot = run.first + 3 * i;
      if (!running(slot)) continue;
      const float old_start = at(slot);
      const double x = static_cast<double>(old_start) + origin_;
      const double k = std::round(x / period);
      const double phase = std::round((x - k * period) * 1000.0) / 1000.0;
      const double m = std::floor((static_cast<double>(now_) + origin_ - bound - phase) / period);
      const double behind = m - k;
      if (!(behind < 1.0)) {
        const float new_start = narrow_to_float(phase + m * period - origin_);
        if (new_start != old_start || std::isnan(new_start) || std::isnan(old_start)) {
          at(slot) = new_start;
          float& tag = at(slot + 2);
          if (std::isfinite(tag)) tag = new_start + std::round(tag - old_start);
        }
      }
    }
  }
}

void EffectEngineCall::auto_start_emitters() {
  const std::size_t end = std::min<std::size_t>(set_.emitter_end, set_.emitters.size());
  for (std::size_t entry = set_.emitter_first; entry < end; ++entry) {
    const EffectEntry& emitter = set_.emitters[entry];
    if (expression_of(emitter) != nullptr || emitter.spawn_mode == SpawnMode::manual) continue;
    // An entry without instance floats could never tell that it started already.
    const std::size_t newest = newest_instance(entry);
    if (newest == kNoInstance || std::isfinite(at(newest))) continue;
    const float time = looping_of(emitter) != nullptr ? spawn_bucket_time(entry) : now_;
    push_effect_event(entry, kEntryPlace, -1, kStagedByEngine, time);
  }
}

void EffectEngineCall::run_expression_lifetimes() {
  for (std::size_t entry = 0; entry < set_.emitters.size(); ++entry) {
    const EffectEntry& emitter = set_.emitters[entry];
    const EmitterLifetimeExpression* expression = expression_of(emitter);
    if (expression == nullptr) continue;
    const std::size_t newest = newest_instance(entry);
    if (newest != kNoInstance && running(newest)) {
      const float start = at(newest);
      const float result =
          evaluate(expression->expiration, now_ - start, jitter(start, entry), frame_budget_);
      if (result != 0.0f) at(newest + 1) = now_;
      continue;
    }
    const bool in_emitter_range = entry >= set_.emitter_first && entry < set_.emitter_end;
    if (!in_emitter_range || emitter.spawn_mode == SpawnMode::manual) continue;
    // As with emitters that start by themselves: without instance floats it would start anew
    // every frame.
    if (newest == kNoInstance) continue;
    const float time = spawn_bucket_time(entry);
    const float result = evaluate(expression->activation, 0.0f, jitter(time, entry), frame_budget_);
    if (result == 0.0f) continue;
    const GuardRequest guard{GuardMode::given_sub, 0, kTriggerGuardSeconds, kExpressionGuardKey};
    if (guard_allows(entry, guard, kEntryPlace, time)) {
      push_effect_event(entry, kEntryPlace, -1, kStagedByEngine, time);
    }
  }
}

void EffectEngineCall::run_reactions() {
  const ReactionBits bits = input_.reaction_bits;
  const std::size_t count = std::min(triggers_.reactions.size(), kMostReactions);
  for (std::size_t r = 0; r < count; ++r) {
    const ReactionEffect& reaction = triggers_.reactions[r];
    if (reaction.named >= set_.named.size()) continue;
    const NamedEffect& named = set_.named[reaction.named];
    const HeldReactionRange range{static_cast<std::uint32_t>(r), named.first, named.end};
    const std::uint32_t bit = 1u << r;
    if (reaction.mode == ReactionEffectMode::while_held) {
      if ((bits.held & bit) == 0) {
        scratch_.ranges_to_stop.push_back(range);
      } else {
        scratch_.held_ranges.push_back(range);
      }
      continue;
    }
    if ((bits.fired & bit) == 0) continue;
    const GuardRequest guard{GuardMode::given_sub, 0, kTriggerGuardSeconds,
                             static_cast<std::uint32_t>(r)};
    for (std::size_t entry = range.first; entry < range.end; ++entry) {
      if (guard_allows(entry, guard, kEntryPlace, now_)) {
        collect(kEntryPlace, now_, -1, kStagedByReaction, entry, false);
      }
    }
  }

  // Held reactions keep their entries running, started by the reaction and tagged as held.
  for (std::size_t h = 0; h < scratch_.held_ranges.size(); ++h) {
    const HeldReactionRange range = scratch_.held_ranges[h];
    const std::uint32_t key = range.reaction;  // a reaction's guards are keyed by its position
    const std::size_t end = std::min<std::size_t>(range.end, set_.emitters.size());
    for (std::size_t entry = range.first; entry < end; ++entry) {
      const std::size_t newest = newest_instance(entry);
      if (newest != kNoInstance && running(newest)) continue;
      if (const std::optional<std::size_t> guard = find_guard(entry, key, 0)) {
        float& last = at(layout_.guards + *guard);
        if (std::isfinite(last) && std::fabs(now_ - last) < kTriggerGuardSeconds) continue;
        last = now_;
      }
      push_effect_event(entry, kEntryPlace, -1, kStagedByReaction, now_);
      const std::size_t started = newest_instance(entry);
      if (started != kNoInstance) at(started + 2) = kInfinity;
    }
  }

  for (const HeldReactionRange& range : scratch_.ranges_to_stop) {
    const std::size_t end = std::min<std::size_t>(range.end, set_.emitters.size());
    for (std::size_t entry = range.first; entry < end; ++entry) {
      const bool held = std::any_of(scratch_.held_ranges.begin(), scratch_.held_ranges.end(),
                                    [&](const HeldReactionRange& other) {
                                      return entry >= other.first && entry < other.end;
                                    });
      if (held) continue;
      const std::size_t newest = newest_instance(entry);
      if (newest != kNoInstance && running(newest) && at(newest + 2) == kInfinity) {
        at(newest + 1) = now_;
      }
    }
  }
}

void EffectEngineCall::run_fire_requests() {
  for (const std::uint16_t position : triggers_.fire_requests) {
    if (position >= set_.named.size()) continue;
    const NamedEffect& named = set_.named[position];
    for (std::size_t entry = named.first; entry < named.end; ++entry) {
      collect(kEntryPlace, now_, -1, kStagedByEngine, entry, false);
    }
  }
}

}  // namespace brisklume
