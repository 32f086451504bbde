#pragma once
// The flat form of a compiled Molang program: the expression tree laid out once, at pack time,
// as a list of operations for one accumulator and a small value stack, so that a run walks an
// array instead of recursing through the tree. Leaf operands of the binary operators are folded
// into their operation, and each operation carries the steps of the nodes it stands for.
//
//   std::optional<MolangFlatCode> flat = build_flat_code(parts);   // in MolangProgram::pack
//   run_program(context);   // runs the flat form when the budget covers flat_step_bound()
//
// A flat run never aborts: it is taken only when the run's budget covers the program's step
// bound, every node the run can visit counted once and every die roll it can make. Runs that
// could abort, programs that roll dice a number of times not given as a constant and programs
// too big or too deep for the stack keep the tree walk. The parts the flat form does not lay
// out itself (temps, query calls, string comparisons) are handed to the tree walk node by node,
// which counts their steps as usual.
#include <cstdint>
#include <optional>
#include <vector>

#include "molang/eval.hpp"
#include "molang/eval_context.hpp"
#include "molang/flat_run.hpp"
#include "molang/math_functions.hpp"
#include "molang/program.hpp"
#include "util/saturate.hpp"

namespace brisklume {

// The values a flat run can hold at once beyond its accumulator.
inline constexpr std::uint32_t kMolangFlatStackSize = 32;
// Query calls with more numbers among their arguments go to the tree walk.
inline constexpr std::uint32_t kMolangFlatMaxCallNumbers = 255;
// Nesting of the tree beyond which no flat form is built.
inline constexpr std::uint32_t kMolangFlatMaxNesting = 256;

// The binary operators a flat operation works out, "&&" and "||" being laid out as skips.
inline constexpr std::uint8_t kMolangFlatBinaryOpCount = 11;

enum class MolangFlatOpCode : std::uint8_t {
  kConst,          // push; acc = constant
  kQuery,          // push; acc = query id (0.0 when not provided)
  kVar,            // push; acc = variable id
  kTemp,           // push; acc = temp id (0.0 beyond the temps)
  kNeg,            // acc = -acc
  kNot,            // acc = acc == 0
  kTruth,          // acc = acc != 0
  kAndSkip,        // when acc is false: acc = 0, go to target; else acc = pop()
  kOrSkip,         // when acc is true: acc = 1, go to target; else acc = pop()
  kBranchUnless,   // c = acc; acc = pop(); when c is false go to target
  kJump,           // go to target
  kCoalesceQuery,  // when query id is provided: push; acc = it; go to target
  kStoreVar,       // variable id = acc
  kStoreTemp,      // temp id = acc, the temps grown to reach it
  kCompareText,    // push; acc = texts id and target compared (aux: kMolangFlatText* bits)
  kQueryCall,      // acc = query id called with the arguments of node target, of which the
                   // aux numbers are the top values (pops aux - 1, or pushes)
  kNode,           // push; acc = the tree walk of node `target`
  kPop,            // acc = pop()
  kReturn,         // the run's value is acc
  kReturnZero,     // the run's value is 0
  kConstProgram,   // the whole program, a constant: its value, without a step, even when aborted
  // Then one code for each binary operator and where its right side comes from, in the order
  // of molang_flat_binary_code, and one for each math function (molang_flat_math_code): acc =
  // the function of the top molang_flat_math_values(function) values (popping all but one), the
  // call having given `target` arguments.
  kBinaryFirst,
};

// kCompareText: "==" rather than "!=", and which sides are queries rather than string literals.
inline constexpr std::uint8_t kMolangFlatTextEqual = 1;
inline constexpr std::uint8_t kMolangFlatTextLeftQuery = 2;
inline constexpr std::uint8_t kMolangFlatTextRightQuery = 4;

// Where the right side of a binary operation comes from: the accumulator (the left side then
// being popped) or the operation's own constant, query or variable.
enum class MolangFlatSource : std::uint8_t { kStack, kConst, kQuery, kVar };

inline MolangFlatOpCode molang_flat_binary_code(MolangBinaryOp op, MolangFlatSource source) {
  return static_cast<MolangFlatOpCode>(static_cast<int>(MolangFlatOpCode::kBinaryFirst) +
                                       static_cast<int>(op) * 4 + static_cast<int>(source));
}

inline MolangFlatOpCode molang_flat_math_code(MathFunction function) {
  return static_cast<MolangFlatOpCode>(static_cast<int>(MolangFlatOpCode::kBinaryFirst) +
                                       4 * kMolangFlatBinaryOpCount + static_cast<int>(function));
}

// The values a math operation takes: as many as its function reads, at least 1.
constexpr std::uint32_t molang_flat_math_values(MathFunction function) {
  return kMathFunctions[static_cast<std::size_t>(function)].max_arguments;
}

// Every operation code.
inline constexpr std::size_t kMolangFlatOpCodeCount =
    static_cast<std::size_t>(MolangFlatOpCode::kBinaryFirst) + 4 * kMolangFlatBinaryOpCount +
    kMathFunctionCount;

struct MolangFlatOp {
  MolangFlatOpCode code = MolangFlatOpCode::kReturnZero;
  std::uint8_t aux = 0;      // kCompareText, kQueryCall: see above
  std::uint16_t id = 0;      // query, variable, temp or text id
  std::uint32_t steps = 0;   // the steps of the nodes this operation stands for
  std::uint32_t target = 0;  // an operation index, or a node index; math: arguments given
  double constant = 0.0;
};

struct MolangFlatCode {
  std::vector<MolangFlatOp> ops;
  std::uint32_t step_bound = 0;  // no run takes more steps
};

// The flat form of a checked program, or nothing when the program keeps the tree walk.
std::optional<MolangFlatCode> build_flat_code(const MolangProgramParts& parts);
// The same into `code`, whose list keeps its room from one build to the next; false when the
// program keeps the tree walk.
bool build_flat_code(const MolangProgramParts& parts, MolangFlatCode& code);

// The string id of a side of a text comparison: a literal's own, or what the host names a
// query; -1 for none.
inline std::int32_t molang_text_id(const MolangEvalContext& context, bool is_query,
                                   std::uint32_t id) {
  if (!is_query) return static_cast<std::int32_t>(id);
  if (&context.host == &kEmptyMolangHost) return -1;
  const std::optional<std::uint16_t> name =
      context.host.query_text(static_cast<std::uint16_t>(id), {});
  return name.has_value() ? std::int32_t{*name} : -1;
}

// The value of a text comparison whose sides are string literals or queries (molang_text_id):
// 1 when "==" (`equal`) finds the same text on both sides or "!=" finds them apart, else 0. A
// side without a text equals nothing.
inline double molang_text_comparison(const MolangEvalContext& context, bool equal,
                                     bool left_is_query, std::uint32_t left, bool right_is_query,
                                     std::uint32_t right) {
  const std::int32_t left_text = molang_text_id(context, left_is_query, left);
  const std::int32_t right_text = molang_text_id(context, right_is_query, right);
  const bool same = left_text >= 0 && left_text == right_text;
  return same == equal ? 1.0 : 0.0;
}

// The host's answer to query call node `call` (of query `query`) when it is a number, else the
// provided query value, else 0. The call's numbers are the `numbers - 1` values at `below` and
// then `last`; its string literals are taken from the node. The empty host, which answers
// nothing, is not asked. For every kind of run but the tree walk, which visits the numbers
// itself.
inline double molang_query_call_value(MolangEvalContext& context, std::uint16_t query,
                                      MolangIndex call, std::uint32_t numbers, const double* below,
                                      double last) {
  if (&context.host == &kEmptyMolangHost) {
    return provided_query(context.state.scope, query).value_or(0.0);
  }
  return molang_host_query_call(context, query, call, numbers, below, last);
}

// Takes steps from both counters of a run whose bound ensured they could cover them.
inline void take_bounded_steps(MolangEvalContext& context, std::uint32_t steps) {
  context.steps_left -= steps;
  context.state.shared_steps_left -= steps;
}

// The times a die_roll or die_roll_integer call with this count rolls.
inline std::uint32_t molang_die_rolls(double count) {
  return saturate_cast<std::uint32_t>(count);
}

// The sum of `rolls` die rolls between args[1] and args[2], whole numbers or not, drawn from
// the context. The rolls' steps are the caller's.
inline double die_roll_sum(MolangEvalContext& context, const MathArguments& args, bool integer,
                           std::uint32_t rolls) {
  const double lo = args[1];
  const double hi = args[2];
  double sum = 0.0;
  for (std::uint32_t roll = 0; roll < rolls; ++roll) {
    const double r = draw_random(context);
    sum += integer ? math_random_integer(r, lo, hi) : lo + r * (hi - lo);
  }
  return sum;
}

// The value of a math call, with the draws of the random functions taken from the context, for
// every kind of run. Dice are rolled as often as the count asks, the caller having taken their
// steps; the tree walk, which may run out of steps while rolling, rolls them itself. Always
// inlined: the flat run and the direct form pass a constant function, which leaves one case of
// the switch, but the compiler, weighing the whole switch, would often call it instead.
[[gnu::always_inline]] inline double math_call_value(MolangEvalContext& context,
                                                     MathFunction function,
                                                     const MathArguments& args, std::size_t given) {
  switch (function) {
    case MathFunction::kRandom:
      return args[0] + (args[1] - args[0]) * draw_random(context);
    case MathFunction::kRandomInteger:
      return math_random_integer(draw_random(context), args[0], args[1]);
    case MathFunction::kDieRoll:
      return die_roll_sum(context, args, false, molang_die_rolls(args[0]));
    case MathFunction::kDieRollInteger:
      return die_roll_sum(context, args, true, molang_die_rolls(args[0]));
    default:
      return math_function_value(function, args, given);
  }
}

}  // namespace brisklume
