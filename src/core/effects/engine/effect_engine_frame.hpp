#pragma once
// The frame of one emit_effect_events call, which the engine's passes share: what the call reads
// (the effect set, the frame input and the clock, fixed once the call has begun), the wearer's
// instance and trigger guard tables and clip pairs over its effect state floats, the two step
// budgets, and the staged list and scratch lists the caller lent. The passes are free functions
// over it, run in the order emit_effect_events gives.
//
//   EffectEngineFrame frame = begin_effect_frame(set, wearer, input, layout, staged, scratch);
//   run_expression_lifetimes(frame);   // ... every pass in turn
//   flush_deferred_fires(frame);
//
// Nothing here allocates; the lists grow only while they are smaller than a frame needs.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "effects/engine/effect_engine.hpp"
#include "effects/engine/effect_instance_table.hpp"
#include "effects/engine/trigger_guard_table.hpp"
#include "molang/program.hpp"
#include "molang/step_budget.hpp"

namespace brisklume {

// The clock of one call.
struct EffectClock {
  double origin = 0.0;       // scene clock at which the record's times start
  float now = 0.0f;          // scene clock - origin
  float dt = 0.0f;           // since the last frame; a twentieth of a second on the record's first
  bool first_frame = false;  // the last-frame time was not finite
  std::uint64_t seed_base = 0;  // the wearer's seed, mixed once for the entries' random values
};

struct EffectBudgets {
  MolangStepBudget frame;     // the caller's budget: expression lifetimes
  MolangStepBudget catch_up;  // kEffectCatchUpSteps: catching up expirations started in the past
};

struct EffectEngineFrame {
  const EffectSet& set;
  const EffectFrameInput& input;
  EffectClock clock;
  EffectInstanceTable instances;
  TriggerGuardTable guards;
  std::span<float> clip_pairs;  // two floats per clip slot pair
  EffectBudgets budgets;
  std::vector<StagedEffectEvent>& staged;
  EffectEngineScratch& scratch;
};

// Begins a call on a state at least layout.size() floats long: empties the scratch lists, reads
// the last-frame time and puts `now` in its place, and grants the budgets.
EffectEngineFrame begin_effect_frame(const EffectSet& set, WearerEffectView wearer,
                                     const EffectFrameInput& input, const EffectStateLayout& layout,
                                     std::vector<StagedEffectEvent>& staged,
                                     EffectEngineScratch& scratch);

// Entries without a finer spawn rhythm start on buckets of a twentieth of a second, and the
// random values of a time are those of its bucket.
inline constexpr double kSpawnBucketsPerSecond = 20.0;

// The four emitter random values of a time and entry, and the random seed of its evaluations.
struct EffectJitter {
  std::array<float, 4> values{};
  std::uint64_t seed = 0;
};

EffectJitter effect_jitter(const EffectEngineFrame& frame, float time, std::size_t entry);

// Evaluates an expression lifetime's program at the emitter age with the jitter's random
// values, spending `budget`; 0 once the budget is spent.
float evaluate_lifetime(EffectEngineFrame& frame, const MolangProgram& program, float emitter_age,
                        const EffectJitter& jitter, MolangStepBudget& budget);

}  // namespace brisklume
