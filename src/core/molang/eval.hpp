#pragma once
// The Molang evaluator: runs a compiled MolangProgram against the state of one caller and
// returns a number. Evaluation never fails: absent queries, out-of-range ids and division by
// zero give 0.0, and step budgets bound the work of any program.
//
//   MolangScope scope(temp_count, query_count);          // per evaluation site, reused
//   MolangEvalState state{.scope = scope, .variables = MolangVariableView(slots),
//                         .seed_word1 = seed, .seed_word2 = bucket};   // per call
//   MolangEvalContext context(state, kEmptyMolangHost, program);       // per program run
//   double value = run_program(context);   // 0.0 when context.aborted
//
// A call's programs share its state: the scope (temps persist from program to program unless
// the owner clears them), the variables and the shared steps (kMolangStepsPerCall at the sites
// of this library). Each program run gets kMolangStepsPerEvaluation steps of its own; every
// visited node costs one step of both, and running out of either aborts the run. The scope's
// argument stack is reused, so steady-state evaluation allocates nothing except when a temp or
// an internal variable list first grows.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "molang/eval_context.hpp"
#include "molang/eval_host.hpp"
#include "molang/eval_scope.hpp"
#include "molang/eval_variables.hpp"
#include "molang/flat_run.hpp"
#include "molang/program.hpp"
#include "molang/step_budget.hpp"
#include "util/float_math.hpp"

namespace brisklume {

// Variables of evaluate_program: the twelve effect variables in id order.
inline constexpr std::size_t kMolangEffectVariableCount = 12;

struct MolangStatementOutcome {
  bool returned = false;
  double value = 0.0;
};

// The value of `a op b` as the evaluator computes it. The evaluator short-circuits "&&" and "||";
// here both sides are given, and the result is what the operator gives for them.
inline double molang_binary_value(MolangBinaryOp op, double a, double b) {
  switch (op) {
    case MolangBinaryOp::kAdd:
      return a + b;
    case MolangBinaryOp::kSub:
      return a - b;
    case MolangBinaryOp::kMul:
      return a * b;
    case MolangBinaryOp::kDiv:
      return b == 0.0 ? 0.0 : a / b;
    case MolangBinaryOp::kRem:
      return b == 0.0 ? 0.0 : fast_fmod(a, b);
    case MolangBinaryOp::kLt:
      return a < b ? 1.0 : 0.0;
    case MolangBinaryOp::kLe:
      return a <= b ? 1.0 : 0.0;
    case MolangBinaryOp::kGt:
      return a > b ? 1.0 : 0.0;
    case MolangBinaryOp::kGe:
      return a >= b ? 1.0 : 0.0;
    case MolangBinaryOp::kEq:
      return a == b ? 1.0 : 0.0;
    case MolangBinaryOp::kNe:
      return a != b ? 1.0 : 0.0;
    case MolangBinaryOp::kAnd:
      return a != 0.0 && b != 0.0 ? 1.0 : 0.0;
    case MolangBinaryOp::kOr:
      return a != 0.0 || b != 0.0 ? 1.0 : 0.0;
  }
  return 0.0;
}

// Evaluates node `node` of the context's program.
double eval_node(MolangEvalContext& context, MolangIndex node);

// Runs statement `statement` of the context's program; `returned` when a Return statement ended
// it.
MolangStatementOutcome run_statement(MolangEvalContext& context, MolangIndex statement);

// Runs the context's program by walking its tree: run_program for programs without a flat form
// and for runs whose budget may run out.
double walk_program(MolangEvalContext& context);

// The pseudo-random draw in [0, 1) of the random math functions: a pure function of the two
// seed words, the program serial and the draw counter, which it advances.
double draw_random(MolangEvalContext& context);

// The one-shot evaluation of the effect engine: the program runs on a copy of the twelve
// variables (writes are lost), with no temps or query values, seed words (seed, 0) and the
// budget's remaining steps as the shared steps, which are written back. Gives 0.0 when the run
// aborts (setting budget.exhausted when the budget is spent) or its 32-bit result is not finite.
float evaluate_program(std::span<const float, kMolangEffectVariableCount> variables,
                       const MolangProgram& program, std::uint64_t seed, MolangStepBudget& budget);
// The same on a caller-kept scratch scope, which it empties first, so that programs assigning
// temps allocate only the first time.
float evaluate_program(std::span<const float, kMolangEffectVariableCount> variables,
                       const MolangProgram& program, std::uint64_t seed, MolangStepBudget& budget,
                       MolangScope& scratch);

// What evaluate_program gives for a lone constant program (see MolangProgram::constant_value),
// known without a run: such a run takes no step and never aborts, so it leaves the budget as it
// was. Absent for any other program. Callers on hot paths ask this first.
inline std::optional<float> evaluated_constant(const MolangProgram& program) {
  const std::optional<double> constant = program.constant_value();
  if (!constant) return std::nullopt;
  const float narrowed = narrow_to_float(*constant);
  return std::isfinite(narrowed) ? narrowed : 0.0f;
}

// A program whose value is `value` widened: one Expr statement holding a Const, no ids, no
// randomness, serial 0, single expression. Running it costs no step.
MolangProgram constant_program(float value);

}  // namespace brisklume
