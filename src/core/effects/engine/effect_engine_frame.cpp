/*
 * Sets up the state that one call's passes share, and supplies the repeatable random values and
 * lifetime evaluations they draw on. The tables built here are views into the wearer's float
 * state, so what the passes write there persists to the next frame. Random values are hashed from
 * the seed, a time bucket and the entry rather than drawn in sequence, so the order of evaluation
 * cannot change them.
 */
#include "effects/engine/effect_engine_frame.hpp"

#include <algorithm>
#include <cmath>

#include "effects/read/effect_molang.hpp"
#include "molang/eval.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The frame step of a record's first frame, when there is no previous frame time.
constexpr float kFirstFrameStep = 0.05f;

constexpr std::uint64_t kGamma2 = 0x3c6ef373fe94f829ULL;
constexpr std::uint64_t kGamma3 = 3 * kSplitMix64Gamma;

}  // namespace

EffectEngineFrame begin_effect_frame(const EffectSet& set, WearerEffectView wearer,
                                     const EffectFrameInput& input, const EffectStateLayout& layout,
                                     std::vector<StagedEffectEvent>& staged,
                                     EffectEngineScratch& scratch) {
  // Only the scratch lists are emptied; `staged` keeps whatever the caller already has in it.
  scratch.fires.clear();
  scratch.watches.clear();
  scratch.ranges_to_stop.clear();
  scratch.held_ranges.clear();
  scratch.run_summaries.clear();

  const std::span<float> state = wearer.state;
  float& last_frame = state[static_cast<std::size_t>(layout.last_frame)];
  const float previous = last_frame;
  // Must follow the copy into `previous`: `last_frame` refers into the state, so the old time is
  // lost here.
  last_frame = wearer.now;
  EffectClock clock;
  clock.origin = wearer.origin;
  clock.now = wearer.now;
  clock.first_frame = !std::isfinite(previous);
  // A clock that steps back gives a dt of 0, not a negative one.
  clock.dt = clock.first_frame ? kFirstFrameStep : nan_max(wearer.now - previous, 0.0f);
  clock.seed_base = splitmix64_mix(input.seed ^ kSplitMix64Gamma);

  EffectBudgets budgets;
  budgets.frame.remaining = static_cast<std::uint32_t>(std::max(input.molang_budget, 0));
  // A zero or negative budget starts out exhausted, so evaluate_lifetime returns 0 from the first
  // call.
  budgets.frame.exhausted = budgets.frame.remaining == 0 ? 1 : 0;
  budgets.catch_up.remaining = kEffectCatchUpSteps;
  budgets.catch_up.exhausted = 0;

  const auto at = [&](std::uint64_t first, std::uint64_t count) {
    return state.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
  };
  // The frame keeps references to set, input, staged and scratch, so all four must outlive it.
  return EffectEngineFrame{
      .set = set,
      .input = input,
      .clock = clock,
      .instances = EffectInstanceTable(set, at(0, layout.clip_slots)),
      .guards = TriggerGuardTable(set.trigger_guards,
                                  at(layout.guards, layout.last_frame - layout.guards)),
      .clip_pairs = at(layout.clip_slots, 2 * layout.clip_pairs),
      .budgets = budgets,
      .staged = staged,
      .scratch = scratch,
  };
}

EffectJitter effect_jitter(const EffectEngineFrame& frame, float time, std::size_t entry) {
  // With a seed_time of 0, time 1.02 gives 20.4 and bucket 20, while 1.03 gives 20.6 and bucket
  // 21.
  const double bucket =
      std::round((static_cast<double>(time) + frame.input.seed_time) * kSpawnBucketsPerSecond);
  // Goes through a signed integer because converting a negative double straight to unsigned is
  // undefined.
  const auto q = static_cast<std::uint64_t>(saturate_cast<std::int64_t>(bucket));
  EffectJitter result;
  result.seed = splitmix64_mix(frame.clock.seed_base ^ (q + kGamma3));
  // The entry enters only here, so entries in the same bucket share `seed` but differ in `values`.
  const std::uint64_t word = ((static_cast<std::uint64_t>(entry) & 0xFFFFu) << 32) + kGamma2;
  const std::uint64_t h = splitmix64_mix(splitmix64_mix(result.seed + kSplitMix64Gamma) ^ word);
  for (std::uint64_t k = 1; k <= 4; ++k) {
    // The top 24 bits fit a float exactly, so the scaled value stays below 1; 0x800000 gives 0.5.
    const std::uint64_t bits = splitmix64_mix(h ^ (k * kSplitMix64Gamma)) >> 40;
    result.values[k - 1] = static_cast<float>(bits) * 0x1p-24f;
  }
  return result;
}

float evaluate_lifetime(EffectEngineFrame& frame, const MolangProgram& program, float emitter_age,
                        const EffectJitter& jitter, MolangStepBudget& budget) {
  // step_expression_watches reads 0 as not yet expired, so a spent budget leaves the instance
  // running.
  if (budget.exhausted != 0 || budget.remaining == 0) return 0.0f;
  std::array<float, kMolangEffectVariableCount> variables{};
  variables[static_cast<std::size_t>(EffectVariable::emitter_age)] = emitter_age;
  for (std::size_t k = 0; k < 4; ++k) {
    // Relies on the four random variables having consecutive enumerator values.
    variables[static_cast<std::size_t>(EffectVariable::emitter_random_1) + k] = jitter.values[k];
  }
  return evaluate_program(variables, program, jitter.seed, budget, frame.scratch.molang);
}

}  // namespace brisklume
