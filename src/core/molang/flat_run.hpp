#pragma once
// Program runs, the evaluator's entry (eval.hpp shows the calls in order): whenever the run's
// budget covers the program's step bound, through the direct form of a small expression or the
// flat form, one pass over its operations with the steps counted in a local and taken from the
// counters when the run returns; else by the tree walk.
#include <cstdint>

#include "molang/eval_context.hpp"
#include "molang/eval_host.hpp"
#include "molang/program.hpp"

namespace brisklume {

struct MolangRunResult {
  double value = 0.0;  // 0.0 when aborted
  bool aborted = false;
};

// Runs the context's program: a single-expression program is its expression (a Const costs no
// step), any other runs its statements until one returns (0.0 when none does). An aborted run
// gives 0.0; context.aborted tells.
double run_program(MolangEvalContext& context);

// The same with a fresh context.
MolangRunResult run_program(MolangEvalState& state, const MolangHost& host,
                            const MolangProgram& program);

// molang_query_call_value for a host other than the empty one, which it asks.
double molang_host_query_call(MolangEvalContext& context, std::uint16_t query, MolangIndex call,
                              std::uint32_t numbers, const double* below, double last);

}  // namespace brisklume
