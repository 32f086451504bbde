#pragma once
// The evaluation state of one evaluating object bound to a MolangEnvironment: its variables
// (0.0 until set), temps, query values and seed. A runtime keeps its environment alive and has no
// lock: one thread at a time.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "molang/environment.hpp"
#include "molang/eval.hpp"

namespace brisklume {

struct MolangRuntimeRecord {
  // Sizes the variables and the scope by the environment's names; the caller holds its read lock.
  MolangRuntimeRecord(std::shared_ptr<MolangEnvironment> environment, std::uint64_t seed);

  std::vector<float> variables;
  MolangScope scope;
  std::uint64_t seed;

  std::shared_ptr<MolangEnvironment> environment;
};

// The highest variable index a host may name.
inline constexpr std::uint32_t kMolangMaxVariableIndex = 65535;

// Grows the variables to the environment's current variable count (new slots 0.0). The caller
// holds the environment's read lock.
void grow_runtime_variables(MolangRuntimeRecord& runtime, const MolangEnvironment& environment);

// Replaces the scope's query values by `values` widened; ids beyond them read as not provided.
void set_runtime_query_values(MolangRuntimeRecord& runtime, std::span<const float> values);

// Variables and temps back to 0.0; query values stay.
void reset_runtime(MolangRuntimeRecord& runtime);

// Seed word 2 of a batch at host time `seconds`: the number of whole twentieths of a second, so
// random functions repeat within each twentieth. Non-finite times give 0.
std::uint64_t random_bucket_of_time(double seconds);

// Runs the programs with the given ids in order as one batch: temps cleared once, 4000 shared
// steps, a fresh 2000-step run per program. An unknown id gives 0.0 and no abort. Result i and
// flag i are stored where the spans reach; an aborted program gives 0.0 and flag 1. Returns the
// count of aborted programs. The caller holds the environment's read lock.
std::uint32_t evaluate_programs(MolangRuntimeRecord& runtime, const MolangEnvironment& environment,
                                std::span<const std::int32_t> program_ids, std::uint64_t seed_word2,
                                std::span<float> results, std::span<std::uint8_t> aborted_flags);

}  // namespace brisklume
