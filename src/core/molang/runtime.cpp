/*
 * Keeps the variables, temps and query values of one runtime and runs batches of programs on them.
 * A batch first grows the variables to the environment's present count and clears the temps, then
 * runs each program on one evaluation state and stores its result and abort flag. Temps therefore
 * carry over from one program of a batch to the next, but not between batches.
 */
#include "molang/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

// Members are initialised in declaration order, and environment is declared last. That keeps env
// non-null while the variables and the scope are sized from it; declared earlier, it would have
// been moved from by then.
MolangRuntimeRecord::MolangRuntimeRecord(std::shared_ptr<MolangEnvironment> env,
                                         std::uint64_t seed_word)
    : variables(env->names.count(MolangNameTable::kVariables), 0.0f),
      scope(env->names.count(MolangNameTable::kTemps), env->names.count(MolangNameTable::kQueries)),
      seed(seed_word),
      environment(std::move(env)) {}

void grow_runtime_variables(MolangRuntimeRecord& runtime, const MolangEnvironment& environment) {
  const std::size_t count = environment.names.count(MolangNameTable::kVariables);
  // Only grows: a plain resize would cut off values if the count were smaller.
  if (runtime.variables.size() < count) runtime.variables.resize(count, 0.0f);
}

void set_runtime_query_values(MolangRuntimeRecord& runtime, std::span<const float> values) {
  runtime.scope.query_values.assign(values.begin(), values.end());
}

void reset_runtime(MolangRuntimeRecord& runtime) {
  std::fill(runtime.variables.begin(), runtime.variables.end(), 0.0f);
  std::fill(runtime.scope.temps.begin(), runtime.scope.temps.end(), 0.0);
}

std::uint64_t random_bucket_of_time(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  // Rounding down keeps times on either side of zero apart: 1.27 s gives 25, while -0.01 s gives
  // -1, which wraps to the largest 64-bit value.
  return static_cast<std::uint64_t>(saturate_cast<std::int64_t>(std::floor(seconds * 20.0)));
}

std::uint32_t evaluate_programs(MolangRuntimeRecord& runtime, const MolangEnvironment& environment,
                                std::span<const std::int32_t> program_ids, std::uint64_t seed_word2,
                                std::span<float> results, std::span<std::uint8_t> aborted_flags) {
  // Must come before the state is built, since growing can move the storage that its span points
  // to.
  grow_runtime_variables(runtime, environment);
  std::fill(runtime.scope.temps.begin(), runtime.scope.temps.end(), 0.0);
  MolangEvalState state{.scope = runtime.scope,
                        .variables = MolangVariableView(std::span<float>(runtime.variables)),
                        .seed_word1 = runtime.seed,
                        .seed_word2 = seed_word2,
                        .shared_steps_left = kMolangStepsPerCall};
  std::uint32_t aborted_count = 0;
  for (std::size_t i = 0; i < program_ids.size(); ++i) {
    float result = 0.0f;
    bool aborted = false;
    // A negative id turns into a huge one, -1 into 4294967295, so the single size test below
    // rejects it too.
    const auto id = static_cast<std::uint32_t>(program_ids[i]);
    if (id < environment.programs.size()) {
      const MolangRunResult run = run_program(state, kEmptyMolangHost, environment.programs[id]);
      aborted = run.aborted;
      // Narrowing keeps NaN and infinities; values beyond the float range become infinities.
      if (!aborted) result = narrow_to_float(run.value);
    }
    // A program beyond the end of either span still runs and still counts if it aborts.
    if (i < results.size()) results[i] = result;
    if (i < aborted_flags.size()) aborted_flags[i] = aborted ? 1 : 0;
    aborted_count += aborted ? 1 : 0;
  }
  return aborted_count;
}

}  // namespace brisklume
