/*
 * Replays the time a group of controllers missed, in fixed steps from a start time up to just
 * before the present, and leaves the last partial step to the caller. Each step runs the
 * controllers, turns their event windows into tracked instances, limits and ages the effect
 * requests, and looks for a repeating cycle that can be skipped. The steps share the evaluation
 * state, the scratch buffers and the request list of the frame; seed, step budget and temps are
 * saved first and put back at the end. A caller uses the result to build the pass for the present
 * and then finishes each controller with it.
 */
#include "controller/controller_catch_up.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "animation/animation_events.hpp"
#include "controller/state_animations.hpp"
#include "controller/state_changes.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The second seed word of a pass counts time in these buckets per second.
constexpr double kSeedBucketsPerSecond = 20.0;

// Each level of the table is checked, so a request the measures do not cover gives null, which
// callers treat as an unmeasured effect.
const StateEffectMeasure* effect_measure(const ControllerSet& set, const EffectRequest& request) {
  const auto& timings = set.state_effect_measures;
  if (request.controller >= timings.size()) return nullptr;
  const auto& states = timings[request.controller];
  if (request.state >= states.size()) return nullptr;
  const auto& entries = states[request.state];
  if (request.effect >= entries.size()) return nullptr;
  return &entries[request.effect];
}

// The guarded entries of a request's measure, clipped to the list.
std::span<const StateGuardEntry> resolved_range(const ControllerSet& set,
                                                const StateEffectMeasure& timing) {
  const std::span<const StateGuardEntry> all = set.state_guard_entries;
  // Clipping first and then end keeps the range valid whatever the measure holds. With 7 entries,
  // a range from 5 to 9 becomes 5 to 7, and a range whose end lies before its start becomes empty.
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(timing.first, all.size()));
  const std::size_t end =
      static_cast<std::size_t>(std::clamp<std::uint64_t>(timing.end, first, all.size()));
  return all.subspan(first, end - first);
}

// The guarded entries a request stands for: its whole range, or for a split request the one
// entry of the range with its id (none when the range lacks it).
std::span<const StateGuardEntry> request_effects(const ControllerSet& set,
                                                 const EffectRequest& request,
                                                 const StateEffectMeasure& timing) {
  const std::span<const StateGuardEntry> range = resolved_range(set, timing);
  if (request.split == 0) return range;
  for (std::size_t i = 0; i < range.size(); ++i) {
    // The result is a one-entry view into the set's own list, so it is valid as long as the set
    // is.
    if (range[i].entry == request.resolved_id) return range.subspan(i, 1);
  }
  return {};
}

// How long the effects an animation's windows start live: its reach when it fires effects, 0
// when not, and unbounded for an animation the table does not cover.
float instance_lifetime(const ControllerSet& set, std::uint64_t animation) {
  if (animation >= set.animation_effect_reach.size()) return kInfinity;
  const AnimationEffectReach& reach = set.animation_effect_reach[animation];
  return reach.fires != 0 ? reach.reach : 0.0f;
}

// An instance is over when more time has passed since it was last seen than its effects can live.
// An instance last seen 3 s ago with a reach of 2 s is over; fresh instances and those with
// unbounded lifetime never are.
bool over(const TrackedEffectInstance& instance, const ControllerSet& set, float present) {
  return instance.fresh == 0 &&
         instance_lifetime(set, instance.animation) < present - instance.last_seen;
}

void drop_ended_instances(std::vector<TrackedEffectInstance>& instances, const ControllerSet& set,
                          float present) {
  std::erase_if(instances, [&](const TrackedEffectInstance& instance) {
    return over(instance, set, present);
  });
}

// The kind is the position of the payload alternative, so the two constants below must follow the
// order of those alternatives.
bool has_event(const Animation& animation, std::size_t kind) {
  return std::any_of(animation.events.begin(), animation.events.end(),
                     [&](const AnimationEvent& event) { return event.payload.index() == kind; });
}
constexpr std::size_t kParticleEventKind = 0;
constexpr std::size_t kSoundEventKind = 1;

// Sounds count only on a fresh start. For other effects the reach table decides where it covers
// the animation, and the presence of particle events decides where it does not.
bool starts_instance(const ControllerSet& set, const TickPass& pass, const Animation& animation,
                     std::uint64_t index) {
  const auto& reach = set.animation_effect_reach;
  const bool sound = pass.fresh_start && has_event(animation, kSoundEventKind);
  if (index < reach.size()) return reach[index].fires != 0 || sound;
  return has_event(animation, kParticleEventKind) || sound;
}

// A program that draws no random numbers and reads neither queries nor variables gives the same
// value at each step, which lets settled() stop early.
bool is_static_program(const MolangProgram& program) {
  return !program.uses_randomness() && program.query_ids().empty() &&
         program.variable_ids().empty();
}

// The binary search relies on query_ids() being sorted. A query without an id counts as not read.
bool reads_query(const MolangProgram& program, std::optional<std::uint16_t> query) {
  if (!query) return false;
  const std::span<const std::uint16_t> ids = program.query_ids();
  return std::binary_search(ids.begin(), ids.end(), *query);
}

// Cooldowns are counted in catch-up steps, not seconds; a guard outside the table has none.
std::uint32_t cooldown_of(const ControllerSet& set, const StateGuardEntry& effect) {
  return effect.guard < set.state_guard_steps.size() ? set.state_guard_steps[effect.guard] : 0;
}

bool cooldown_ready(const ControllerSet& set, const StateGuardEntry& effect,
                    std::span<const CooldownClock> clocks, std::uint32_t step) {
  if (effect.guard >= clocks.size()) return true;
  const CooldownClock& clock = clocks[effect.guard];
  if (!clock.fired) return true;
  // A clock ahead of the step counts as fired just now instead of wrapping around. With a cooldown
  // of 4 and a fire at step 10, step 13 is refused and step 14 is ready.
  const std::uint32_t since = step >= clock.step ? step - clock.step : 0;
  return since >= cooldown_of(set, effect);
}

void mark_fired(const StateGuardEntry& effect, std::span<CooldownClock> clocks,
                std::uint32_t step) {
  // A guard without a clock is ignored here and always ready in cooldown_ready, so such effects
  // are never held back.
  if (effect.guard < clocks.size()) clocks[effect.guard] = {true, step};
}

// The resolved id matters only for split requests, because an unsplit request stands for its whole
// range.
bool same_key(const EffectRequest& a, const EffectRequest& b) {
  return a.controller == b.controller && a.state == b.state && a.effect == b.effect &&
         a.split == b.split && (a.split == 0 || a.resolved_id == b.resolved_id);
}

// The simulation of one catch-up.
class CatchUp {
 public:
  // The progress span is indexed by controller number, not by position in the listed controllers.
  // The frame and both spans are kept by reference and must outlive the run.
  CatchUp(const TickFrame& frame, float start_time, float multiplier,
          std::span<const std::size_t> listed, std::span<ControllerProgress> progress)
      : frame_(frame),
        set_(frame.set),
        eval_(frame.eval),
        scratch_(frame.scratch.catch_up),
        listed_(listed),
        progress_(progress),
        start_(start_time),
        present_(frame.present),
        multiplier_(multiplier),
        now_(frame.present) {}

  CatchUpResult run();

 private:
  // Needs a current state that is a valid index, so the controller must have entered a state
  // first.
  const ControllerState& current_state(std::size_t c) const {
    return set_.controllers[c].states[progress_[c].current];
  }
  // Asks for the budget of a whole step, so that a step which begins can be charged in full.
  bool has_budget() const { return work_budget_ >= kCatchUpStepBudget; }
  void set_up();
  void begin_step(float time, float elapsed);
  void start_listed_controllers();
  void simulate_step();
  void epilogue(std::uint32_t step, std::size_t step_first_request);
  bool skip_cycle(std::uint32_t period);
  void age_requests(std::size_t from, float time);
  bool settled(std::size_t c);
  bool all_settled();
  std::uint32_t margin_steps() const;
  CatchUpResult finish();

  const TickFrame& frame_;
  const ControllerSet& set_;
  MolangEvalState& eval_;
  CatchUpScratch& scratch_;
  std::span<const std::size_t> listed_;
  std::span<ControllerProgress> progress_;
  float start_;
  float present_;
  float multiplier_;
  float now_;        // the simulated time reached
  TickPass pass_{};  // of the step last begun
  // Evaluation work left for the whole catch-up; epilogue charges it with what each step used.
  std::uint32_t work_budget_ = kTickWorkBudget;
  bool fresh_start_ = false;
  bool scripts_ = false;
  bool fire_scripts_ = false;
  bool windows_ = false;
  // Set when all listed controllers are marked as free of randomness; without that an equal
  // snapshot would not prove that the future repeats.
  bool randomness_free_ = false;
  std::uint64_t saved_seed_ = 0;
  std::uint32_t saved_shared_steps_ = 0;
  std::size_t first_request_ = 0;
  std::uint32_t margin_ = 0;
  // Counts simulated steps only, and so limits the work done.
  std::uint32_t steps_taken_ = 0;
  // Counts step lengths since the start, skipped ones included, and so gives the simulated time.
  std::uint32_t intervals_ = 0;
};

CatchUpResult CatchUp::run() {
  set_up();
  start_listed_controllers();
  epilogue(0, first_request_);
  // The margin can wait until here: at step 0 no earlier snapshot exists to match, so skip_cycle,
  // its only reader, has not run yet.
  margin_ = margin_steps();
  while (true) {
    // The time is computed from the count instead of being added up, so rounding errors do not
    // grow over many steps. The loop stops before a step that would reach the present, and that
    // remainder is returned by finish.
    const float next = start_ + kCatchUpStepSeconds * static_cast<float>(intervals_ + 1);
    if (next >= present_ || all_settled() || steps_taken_ >= kMaxCatchUpSteps || !has_budget()) {
      break;
    }
    simulate_step();
  }
  return finish();
}

void CatchUp::set_up() {
  const bool is_static = frame_.target.is_static;
  fresh_start_ = present_ - start_ <= kFreshStateSeconds;
  scripts_ = set_.has_timeline_scripts && !is_static;
  // Scripts need windows too, because epilogue plays them from the collected event windows. A
  // static target collects none.
  windows_ = ((set_.has_particle_events || fresh_start_) && !is_static) || scripts_;
  first_request_ = frame_.requests.size();
  // These three are overwritten by the steps and restored in finish. The delta_time query is not;
  // finish_caught_up_controller writes it again.
  saved_seed_ = eval_.seed_word2;
  saved_shared_steps_ = eval_.shared_steps_left;
  scratch_.saved_temps.assign(eval_.scope.temps.begin(), eval_.scope.temps.end());
  randomness_free_ = std::all_of(listed_.begin(), listed_.end(), [&](std::size_t c) {
    // A controller the table does not cover counts as using randomness, which only costs the
    // chance to skip.
    return c < set_.randomness_free.size() && set_.randomness_free[c] != 0;
  });
  // The clocks start unfired, so the first fire of each guard is let through.
  scratch_.cooldown_clocks.assign(set_.state_guard_steps.size(), CooldownClock{});
  // Emptying the ring keeps snapshots of an earlier catch-up from matching; their storage stays
  // for reuse.
  scratch_.snapshot_first = 0;
  scratch_.snapshot_count = 0;
  if (has_budget()) eval_.shared_steps_left = kCatchUpStepBudget;
  fire_scripts_ = has_budget() && scripts_;
}

// Begins the step at `time`, `elapsed` after the step before (0 for the first): a new pass for
// its controllers, and the eval state prepared for it (temps cleared, delta_time and the second
// seed word set).
void CatchUp::begin_step(float time, float elapsed) {
  std::fill(eval_.scope.temps.begin(), eval_.scope.temps.end(), 0.0);
  // now_ still holds the time of the step before here and must be overwritten only after the pass
  // has taken it. The first step has no earlier time, so its previous and current time are equal.
  pass_ = TickPass{.now = time,
                   .previous_time = elapsed > 0.0f ? now_ : time,
                   .elapsed = elapsed,
                   .multiplier = multiplier_,
                   .fire_scripts = fire_scripts_,
                   .fresh_start = fresh_start_};
  now_ = time;
  write_query_value(eval_, set_.delta_time_query, elapsed);
  // The sum is formed in double so that a large time base does not swallow the fraction. Time 1.5
  // with base 100 gives bucket 2030, and so does 1.52, so both moments share a seed word.
  const double buckets = kSeedBucketsPerSecond * (static_cast<double>(time) + frame_.time_base);
  eval_.seed_word2 =
      std::isfinite(buckets)
          ? static_cast<std::uint64_t>(saturate_cast<std::int64_t>(std::floor(buckets)))
          : 0;
}

// Places the listed controllers in their initial state at the start time. Older progress is reset
// first, so nothing from before the missed time leaks into the simulation.
void CatchUp::start_listed_controllers() {
  begin_step(start_, 0.0f);
  for (const std::size_t c : listed_) {
    ControllerCursor cursor = open_controller(frame_, pass_, c, progress_[c], true);
    ControllerProgress& progress = cursor.progress;
    progress.held_states = 0;
    progress.has_previous = false;
    progress.previous_entry_time = start_;
    // The state has to be entered before current_state is asked for it on the next line.
    enter_state(cursor, set_.controllers[c].initial_state);
    advance_state_animation_times(cursor, current_state(c), true);
    // Without budget the controllers still have a valid state, but take no transition and collect
    // no windows.
    if (has_budget()) {
      step_transitions(cursor);
      if (windows_) apply_catch_up_states(cursor);
    }
  }
}

void CatchUp::simulate_step() {
  // Each step gets the same fresh allowance, shared by all listed controllers; run has checked
  // that the work budget can cover it.
  eval_.shared_steps_left = kCatchUpStepBudget;
  // Requests from this index on belong to this step, and epilogue limits and ages only those.
  const std::size_t step_first_request = frame_.requests.size();
  const float time = start_ + kCatchUpStepSeconds * static_cast<float>(intervals_ + 1);
  begin_step(time, kCatchUpStepSeconds);
  ++steps_taken_;
  ++intervals_;
  for (const std::size_t c : listed_) {
    ControllerCursor cursor = open_controller(frame_, pass_, c, progress_[c], true);
    run_current_state(cursor, false);
    if (windows_) apply_catch_up_states(cursor);
  }
  epilogue(intervals_, step_first_request);
}

// Closes a step. The order matters: windows are used before they are cleared, requests are limited
// before they are aged, and aged before they are pruned, since pruning compares ages.
void CatchUp::epilogue(std::uint32_t step, std::size_t step_first_request) {
  ControllerTickOutput& output = frame_.output;
  if (windows_ && has_budget()) {
    track_effect_instances(frame_, pass_);
    if (scripts_ && !output.event_windows.empty()) {
      // Scripts run over the span of the step, from the previous time to the current one, against
      // the same evaluation state as the controllers, so variables they change are seen by later
      // steps.
      step_animation_events({.animations = frame_.target.animations,
                             .windows = output.event_windows,
                             .previous_frame = pass_.previous_time,
                             .frame = pass_.now},
                            eval_, frame_.scratch.collected_scripts);
    }
  }
  // These outputs belong to one step; only tracked instances and effect requests are carried on to
  // the present.
  output.event_windows.clear();
  output.sampled_animations.clear();
  frame_.scratch.pending_windows.clear();
  if (has_budget()) {
    // The work used is the allowance minus what is left: with an allowance of 100 and 70 left, 30
    // is charged. Both minimums keep the unsigned subtractions from wrapping.
    work_budget_ -= std::min(
        work_budget_, kCatchUpStepBudget - std::min(kCatchUpStepBudget, eval_.shared_steps_left));
  }
  limit_effect_requests(set_, frame_.requests, step_first_request, step, scratch_.cooldown_clocks);

  // A snapshot is taken only at step 0 and when some listed controller entered a state in this
  // step, which is where a cycle of states comes round. The exact comparison relies on the entry
  // time being the step's own time.
  const bool changed = step == 0 || std::any_of(listed_.begin(), listed_.end(), [&](std::size_t c) {
                         return progress_[c].entry_time == now_;
                       });
  if (changed && randomness_free_) {
    const std::optional<std::uint32_t> period =
        detect_catch_up_cycle(frame_, now_, listed_, progress_, step);
    if (period && skip_cycle(*period)) {
      // The jump has moved now_, so the requests of this step get the age of the same moment of
      // the cycle after the skipped periods.
      age_requests(step_first_request, now_);
      prune_effect_requests(set_, frame_.requests, first_request_);
      return;
    }
  }
  age_requests(step_first_request, now_);
  // Pruning during the run only keeps the list from growing too long; finish prunes in any case.
  if (frame_.requests.size() - first_request_ > kEffectRequestPruneThreshold) {
    prune_effect_requests(set_, frame_.requests, first_request_);
  }
}

// Jumps over whole periods of a cycle, keeping two of them and the margin before the present.
bool CatchUp::skip_cycle(std::uint32_t period) {
  if (period == 0) return false;
  const float time = now_;
  const std::uint32_t left =
      saturate_cast<std::uint32_t>(std::floor((present_ - time) / kCatchUpStepSeconds));
  // With 100 steps left, a margin of 20 and a period of 8, 80 / 8 gives 10 periods, of which 8 are
  // skipped. That is 64 steps, and the 36 still to simulate are two periods plus the margin.
  const std::uint32_t periods = (left >= margin_ ? left - margin_ : 0) / period;
  // With two periods or fewer there is nothing to skip, and the subtraction below would give zero
  // or wrap.
  if (periods <= 2) return false;
  const std::uint32_t skipped = period * (periods - 2);
  intervals_ += skipped;
  const float skipped_to = start_ + kCatchUpStepSeconds * static_cast<float>(intervals_);
  const float shift = skipped_to - time;
  for (const std::size_t c : listed_) {
    // Entry times move along with the clock, so the time spent in each state is the same after the
    // jump as before it.
    progress_[c].entry_time += shift;
    progress_[c].previous_entry_time += shift;
  }
  for (CooldownClock& clock : scratch_.cooldown_clocks) {
    // Steps since a fire must stay the same as well, or guards in the middle of their cooldown
    // would become ready early.
    if (clock.fired) clock.step += skipped;
  }
  now_ = skipped_to;
  // The kept snapshots hold steps from before the jump. A later match with one of them would count
  // the skipped steps as part of the period.
  scratch_.snapshot_first = 0;
  scratch_.snapshot_count = 0;
  // Instances are not shifted with the controllers, so those that cannot last until the present
  // are dropped now.
  drop_ended_instances(frame_.output.tracked_effect_instances, set_, present_);
  return true;
}

// Age is the time from the fire to the present and is never negative. Starting at the given index
// leaves the requests of earlier steps with the age they already have.
void CatchUp::age_requests(std::size_t from, float time) {
  std::vector<EffectRequest>& requests = frame_.requests;
  const float age = nan_max(present_ - time, 0.0f);
  for (std::size_t i = std::min(from, requests.size()); i < requests.size(); ++i) {
    requests[i].age = age;
    requests[i].fresh = fresh_start_ ? 1 : 0;
  }
}

// Tells whether further steps could be left out because nothing in the state builds up or can
// still happen. Any transition rules that out, whatever its condition.
bool CatchUp::settled(std::size_t c) {
  const ControllerState& state = current_state(c);
  if (!state.transitions.empty()) return false;
  for (const StateVariable& variable : state.variables) {
    // A variable that reads variables may build on its own last value, and one that reads
    // delta_time depends on the length of the step, so both need each step to run.
    if (!variable.input.variable_ids().empty()) return false;
    if (reads_query(variable.input, set_.delta_time_query)) return false;
  }
  bool plays_any = false;
  bool static_weights = true;
  for (const StateAnimation& played : state.animations) {
    const Animation* animation = played_animation(frame_, played);
    static_weights = static_weights && is_static_program(played.weight) &&
                     (animation == nullptr || is_static_program(animation->blend_weight));
    if (animation == nullptr) continue;
    plays_any = true;
    // A time update advances a clock from step to step, so it cannot be replaced by one long step.
    // The state's update matters only if the state plays a bound animation, hence the check after
    // the loop.
    if (animation->anim_time_update) return false;
  }
  if (plays_any && state.anim_time_update) return false;
  // With static weights no step between now and the present can change how the animations are
  // weighted.
  if (static_weights) return true;

  const ControllerCursor cursor = open_controller(frame_, pass_, c, progress_[c], true);
  const ControllerProgress& progress = cursor.progress;
  const float time_in_state = now_ - progress.entry_time;
  for (std::size_t i = 0; i < state.animations.size(); ++i) {
    const Animation* animation = played_animation(frame_, state.animations[i]);
    if (animation == nullptr || animation->events.empty()) continue;
    // A looping animation brings its events round again, so with changing weights it never
    // settles.
    if (animation->loop == LoopMode::kLoop) return false;
    const AnimationDelays delays = animation_delays(
        *animation, *state.animations[i].animation_index, eval_,
        static_cast<double>(progress.entry_time) + frame_.time_base, cursor.delay_cache);
    // An animation without its own clock runs on the time since the state was entered.
    const std::optional<std::size_t> own = own_clock_index(cursor, state, *animation, i, 0);
    const float clock = own ? frame_.record.animation_times[*own] : time_in_state;
    // The last event in the list must be the latest for this test to hold. With a start delay of
    // 0.5 and a last event at 2.0, the clock has to be past 2.5. The negated comparison makes a
    // NaN clock count as not settled.
    if (!(clock > nan_max(delays.start_delay, 0.0f) + animation->events.back().time)) return false;
  }
  return true;
}

// An empty list of controllers counts as settled, which ends the run at once.
bool CatchUp::all_settled() {
  for (const std::size_t c : listed_) {
    if (!settled(c)) return false;
  }
  return true;
}

// Finds how many steps before the present must be simulated in full. It is the longest overlap of
// any effect in the listed controllers, with a fixed minimum, so that a skip does not lose fires
// that still overlap others.
std::uint32_t CatchUp::margin_steps() const {
  float margin = kCatchUpMarginSeconds;
  const auto widen = [&](float overlap) {
    // An unbounded overlap is left out, as it would make the margin endless and prevent any skip.
    if (std::isfinite(overlap)) margin = std::max(margin, overlap);
  };
  for (const std::size_t c : listed_) {
    const std::vector<ControllerState>& states = set_.controllers[c].states;
    for (std::size_t s = 0; s < states.size(); ++s) {
      if (c < set_.state_effect_measures.size() && s < set_.state_effect_measures[c].size()) {
        for (const StateEffectMeasure& measure : set_.state_effect_measures[c][s]) {
          widen(measure.span);
        }
      }
      for (const StateAnimation& played : states[s].animations) {
        if (!played.animation_index) continue;
        const std::uint32_t index = *played.animation_index;
        if (index >= frame_.target.animations.size()) continue;
        if (index < set_.animation_effect_reach.size() &&
            set_.animation_effect_reach[index].fires != 0) {
          widen(set_.animation_effect_reach[index].span);
        }
      }
    }
  }
  // Rounding up keeps the margin from falling short: were a step 0.05 s, 2.03 s would take 41
  // steps.
  return saturate_cast<std::uint32_t>(std::ceil(margin / kCatchUpStepSeconds));
}

CatchUpResult CatchUp::finish() {
  const float reached = now_;
  std::vector<TrackedEffectInstance>& instances = frame_.output.tracked_effect_instances;
  // Ended instances go first, because the test reads last_seen as a point in time and the loop
  // below turns it into an age.
  drop_ended_instances(instances, set_, present_);
  for (TrackedEffectInstance& instance : instances) {
    instance.started = nan_max(present_ - instance.started, 0.0f);
    instance.last_seen = nan_max(present_ - instance.last_seen, 0.0f);
    // state_entry_time itself stays a point in time, since drop_continued_instances compares it
    // with the entry time of the present windows.
    instance.since_entry = present_ - instance.state_entry_time;
  }
  eval_.seed_word2 = saved_seed_;
  eval_.shared_steps_left = saved_shared_steps_;
  eval_.scope.temps.assign(scratch_.saved_temps.begin(), scratch_.saved_temps.end());
  prune_effect_requests(set_, frame_.requests, first_request_);
  // The remainder becomes the elapsed time of the present pass through caught_up_pass.
  return {.reached_time = reached,
          .remaining = nan_max(present_ - reached, 0.0f),
          .multiplier = multiplier_,
          .fresh_start = fresh_start_};
}

// Fills `snapshot` with the state of the simulation at `step`.
void take_snapshot(const TickFrame& frame, float now, std::span<const std::size_t> listed,
                   std::span<const ControllerProgress> progress, std::uint32_t step,
                   CatchUpSnapshot& snapshot) {
  snapshot.step = step;
  const MolangVariableView& variables = frame.eval.variables;
  // All variables are recorded, not just those of the listed controllers, since any of them may
  // steer a later step.
  snapshot.variables.resize(variables.count());
  for (std::size_t id = 0; id < snapshot.variables.size(); ++id) {
    snapshot.variables[id] = variables.read(static_cast<std::uint16_t>(id));
  }
  snapshot.controllers.clear();
  snapshot.animation_times.clear();
  const std::span<const float> times = frame.record.animation_times;
  for (const std::size_t c : listed) {
    const ControllerProgress& p = progress[c];
    // Float times carry rounding errors, so the age is kept in whole steps: 2.98 steps and 3.01
    // steps both count as 3.
    const float age = std::round((now - p.entry_time) / kCatchUpStepSeconds);
    snapshot.controllers.push_back(
        {p.has_previous, p.previous, p.current, p.held_states, saturate_cast<std::int64_t>(age)});
    const std::size_t begin = c * frame.times_stride;
    // The animation clocks of a controller form one block of times_stride slots; a block that does
    // not lie fully inside the table is left out.
    if (begin + frame.times_stride <= times.size()) {
      snapshot.animation_times.insert(snapshot.animation_times.end(), times.begin() + begin,
                                      times.begin() + begin + frame.times_stride);
    }
  }
  const std::span<const CooldownClock> clocks = frame.scratch.catch_up.cooldown_clocks;
  const std::vector<std::uint32_t>& cooldowns = frame.set.state_guard_steps;
  snapshot.cooldowns.resize(std::min(cooldowns.size(), clocks.size()));
  for (std::size_t i = 0; i < snapshot.cooldowns.size(); ++i) {
    // The count is capped at the cooldown, because a guard that is ready behaves the same however
    // long ago it fired. With a cooldown of 4, fires 4 and 9 steps ago and no fire at all are each
    // recorded as 4.
    const std::uint32_t since =
        clocks[i].fired ? (step >= clocks[i].step ? step - clocks[i].step : 0) : cooldowns[i];
    snapshot.cooldowns[i] = std::min(cooldowns[i], since);
  }
}

// Compares bit patterns and not values. A NaN then matches an identical NaN, which == would
// refuse, and 0.0 differs from -0.0, so a match means exactly equal inputs for the next step.
template <class Float>
bool same_bits(const std::vector<Float>& a, const std::vector<Float>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](Float x, Float y) {
           return std::bit_cast<
                      std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>>(x) ==
                  std::bit_cast<
                      std::conditional_t<sizeof(Float) == 8, std::uint64_t, std::uint32_t>>(y);
         });
}

// The step number is left out, as it is what differs between two rounds of a cycle. The previous
// state is compared only when there is one, since its index means nothing otherwise.
bool same_moment(const CatchUpSnapshot& a, const CatchUpSnapshot& b) {
  if (!same_bits(a.variables, b.variables) || !same_bits(a.animation_times, b.animation_times)) {
    return false;
  }
  if (a.cooldowns != b.cooldowns || a.controllers.size() != b.controllers.size()) return false;
  for (std::size_t i = 0; i < a.controllers.size(); ++i) {
    const CatchUpSnapshot::Controller& x = a.controllers[i];
    const CatchUpSnapshot::Controller& y = b.controllers[i];
    if (x.current != y.current || x.held_states != y.held_states || x.age_steps != y.age_steps ||
        x.has_previous != y.has_previous || (x.has_previous && x.previous != y.previous)) {
      return false;
    }
  }
  return true;
}

}  // namespace

CatchUpResult run_controller_catch_up(const TickFrame& frame, float start_time, float multiplier,
                                      std::span<const std::size_t> listed,
                                      std::span<ControllerProgress> progress) {
  return CatchUp(frame, start_time, multiplier, listed, progress).run();
}

// The present pass keeps its own time but covers just the stretch the steps did not reach, so that
// no time is played twice.
TickPass caught_up_pass(const TickPass& present, const CatchUpResult& caught) {
  TickPass pass = present;
  pass.elapsed = caught.remaining;
  pass.multiplier = caught.multiplier;
  pass.catch_up_step = 1;
  pass.reached_time = caught.reached_time;
  return pass;
}

void finish_caught_up_controller(ControllerCursor& cursor) {
  // The last simulated step left its own length in the delta_time query, so the shorter remainder
  // has to be written before the state runs.
  write_query_value(cursor.frame.eval, cursor.frame.set.delta_time_query, cursor.pass.elapsed);
  run_current_state(cursor, false);
}

// Joins the event windows of successive steps into instances, so that an animation playing over
// many steps is one entry with a start and a last sighting. Must run before the windows are
// cleared.
void track_effect_instances(const TickFrame& frame, const TickPass& pass) {
  std::vector<TrackedEffectInstance>& instances = frame.output.tracked_effect_instances;
  const std::span<const Animation> animations = frame.target.animations;
  for (const AnimationEventWindow& window : frame.output.event_windows) {
    if (window.animation >= animations.size()) continue;
    if (!starts_instance(frame.set, pass, animations[window.animation], window.animation)) {
      continue;
    }
    const EventWindowBounds bounds = event_window_bounds(window, pass.previous_time, pass.now);
    const bool entry_window = window.mode == 1 && window.start == -1.0f;
    // The moment the state was entered identifies a playthrough: at time 12 with 1.5 s in the
    // state it is 10.5. It tells two visits to the same state apart.
    const float entered = pass.now - window.state_time;
    if (!entry_window) {
      // The search runs from the newest instance back. An instance is continued only if it was
      // seen exactly one step earlier; after a gap a new one is started. Entry times are compared
      // with a tolerance because they are recomputed by subtraction.
      const auto continued =
          std::find_if(instances.rbegin(), instances.rend(), [&](const TrackedEffectInstance& i) {
            return i.animation == window.animation &&
                   std::fabs(i.state_entry_time - entered) <= kInstanceEntryTolerance &&
                   i.last_seen == pass.previous_time;
          });
      if (continued != instances.rend()) {
        continued->window_end = bounds.end;
        continued->last_seen = pass.now;
        continue;
      }
    }
    // A full list first loses the instances that are over, and only if that frees no room the one
    // at the front, which was added earliest.
    if (instances.size() >= kMaxTrackedEffectInstances) {
      drop_ended_instances(instances, frame.set, frame.present);
      if (instances.size() >= kMaxTrackedEffectInstances) instances.erase(instances.begin());
    }
    instances.push_back({.animation = window.animation,
                         .delays = window.delays,
                         .started = entry_window ? pass.now : pass.previous_time,
                         .last_seen = pass.now,
                         .window_start = bounds.start,
                         .window_end = bounds.end,
                         .since_entry = 0.0f,
                         .state_entry_time = entered,
                         .fresh = static_cast<std::uint8_t>(pass.fresh_start ? 1 : 0)});
  }
}

// Applies cooldowns to the requests from index first on, in list order, so an earlier request can
// hold back a later one of the same step. Entries that are ready go through and the others are
// removed.
void limit_effect_requests(const ControllerSet& set, std::vector<EffectRequest>& requests,
                           std::size_t first, std::uint32_t step, std::span<CooldownClock> clocks) {
  std::size_t i = first;
  while (i < requests.size()) {
    // A copy is needed, because the erase and insert below move the elements of the vector.
    const EffectRequest request = requests[i];
    const StateEffectMeasure* timing = effect_measure(set, request);
    const std::span<const StateGuardEntry> effects = timing != nullptr
                                                         ? request_effects(set, request, *timing)
                                                         : std::span<const StateGuardEntry>{};
    // Requests without guarded entries have no cooldown and are kept as they are.
    if (effects.empty()) {
      ++i;
      continue;
    }
    // The whole range is tested before any clock is marked, so entries that share a guard do not
    // block each other here.
    const bool all_ready = std::all_of(effects.begin(), effects.end(), [&](const auto& effect) {
      return cooldown_ready(set, effect, clocks, step);
    });
    if (all_ready) {
      for (const StateGuardEntry& effect : effects) mark_fired(effect, clocks, step);
      ++i;
      continue;
    }
    // The request is replaced by one split request for each ready entry. With entries A, B and C
    // and B still cooling down, A and C take its place in that order. If none is ready the request
    // is simply gone, and the index already points at the next one.
    requests.erase(requests.begin() + static_cast<std::ptrdiff_t>(i));
    for (const StateGuardEntry& effect : effects) {
      if (!cooldown_ready(set, effect, clocks, step)) continue;
      EffectRequest split = request;
      split.split = 1;
      split.resolved_id = effect.entry;
      requests.insert(requests.begin() + static_cast<std::ptrdiff_t>(i), split);
      mark_fired(effect, clocks, step);
      // Steps past the inserted request, so it is not judged again against the clock it has just
      // set.
      ++i;
    }
  }
}

// Removes requests that can no longer matter at the present. Ages must be set before this runs,
// and requests before index first are neither judged nor moved.
void prune_effect_requests(const ControllerSet& set, std::vector<EffectRequest>& requests,
                           std::size_t first) {
  // Oldest first, compacting in place: the newer requests a decision looks at are not moved yet.
  std::size_t kept = std::min(first, requests.size());
  for (std::size_t i = kept; i < requests.size(); ++i) {
    const EffectRequest& request = requests[i];
    // Finds the next newer fire of the same effect, which is the one that would take over from
    // this request.
    const auto successor =
        std::find_if(requests.begin() + static_cast<std::ptrdiff_t>(i) + 1, requests.end(),
                     [&](const EffectRequest& newer) { return same_key(newer, request); });
    const bool newest = successor == requests.end();
    // A state effect's reach is how long it lives, its span how long a newer fire of it may
    // overlap, and its guard window how long it stands before a newer fire replaces it.
    const StateEffectMeasure* timing = effect_measure(set, request);
    // An unmeasured sound is given no lifetime, so it survives only at age 0 or when fresh, while
    // other unmeasured effects are taken to live without end.
    const float lifetime = timing != nullptr                           ? timing->reach
                           : request.kind == EffectRequestKind::kSound ? 0.0f
                                                                       : kInfinity;
    const float overlap = timing != nullptr ? timing->span : 0.0f;
    const float lead = timing != nullptr ? timing->guard : 0.0f;
    const float age = request.age;
    const bool fresh = request.fresh != 0;
    // An effect of finite lifetime stays until it has run out. An endless one stays while it is
    // the newest or its successor is still within the overlap: with an overlap of 0.5, a successor
    // of age 0.3 keeps it and one of age 2 does not.
    bool stays = fresh || (age <= lifetime &&
                           (newest || std::isfinite(lifetime) || successor->age <= overlap));
    // A request that failed the test above still stays within its guard window, provided it stands
    // for at least one guarded entry.
    if (!stays && age < lead && timing != nullptr) {
      stays = !request_effects(set, request, *timing).empty();
    }
    if (stays) requests[kept++] = request;
  }
  requests.resize(kept);
}

std::optional<std::uint32_t> detect_catch_up_cycle(const TickFrame& frame, float now,
                                                   std::span<const std::size_t> listed,
                                                   std::span<const ControllerProgress> progress,
                                                   std::uint32_t step) {
  // A ring with room for the kept snapshots and the new one, which is compared with all kept
  // ones before the oldest makes way for it.
  constexpr std::size_t kSlots = kMaxCatchUpSnapshots + 1;
  CatchUpScratch& scratch = frame.scratch.catch_up;
  if (scratch.snapshots.size() < kSlots) scratch.snapshots.resize(kSlots);
  // The slot just behind the kept snapshots is always free, because the ring has one slot more
  // than it keeps. Its vectors are refilled in place, which reuses their storage.
  CatchUpSnapshot& snapshot =
      scratch.snapshots[(scratch.snapshot_first + scratch.snapshot_count) % kSlots];
  take_snapshot(frame, now, listed, progress, step, snapshot);
  std::optional<std::uint32_t> period;
  // The newest snapshots are compared first, so the shortest period is found.
  for (std::size_t k = scratch.snapshot_count; k-- > 0;) {
    const CatchUpSnapshot& kept = scratch.snapshots[(scratch.snapshot_first + k) % kSlots];
    if (same_moment(snapshot, kept)) {
      period = step - kept.step;
      break;
    }
  }
  // When the ring is full, moving the start forward gives up the oldest snapshot, whose slot takes
  // the next one. Until then only the count grows. The new snapshot is kept even when it matched.
  if (scratch.snapshot_count == kMaxCatchUpSnapshots) {
    scratch.snapshot_first = (scratch.snapshot_first + 1) % kSlots;
  } else {
    ++scratch.snapshot_count;
  }
  return period;
}

// Removes the instances that a window of the present pass carries on, so that the same playthrough
// is not listed both as a tracked instance and as a window. Fresh instances are kept. Each window
// removes at most one, the newest match.
void drop_continued_instances(ControllerTickOutput& output, float now) {
  std::vector<TrackedEffectInstance>& instances = output.tracked_effect_instances;
  for (const AnimationEventWindow& window : output.event_windows) {
    const float entered = now - window.state_time;
    const auto match =
        std::find_if(instances.rbegin(), instances.rend(), [&](const TrackedEffectInstance& i) {
          return i.animation == window.animation && i.fresh == 0 &&
                 std::fabs(i.state_entry_time - entered) <= kInstanceEntryTolerance;
        });
    // The base of a reverse iterator points one element further on, so it is advanced once to make
    // erase hit the matched element itself.
    if (match != instances.rend()) instances.erase(std::next(match).base());
  }
}

}  // namespace brisklume
