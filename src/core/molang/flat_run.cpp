/*
 * Runs a packed Molang program by the cheapest way that fits it. A constant program is answered at
 * once; a program whose step bound the budget covers is read directly, run as its direct form or
 * run by the flat loop; the rest go to the tree walk. The flat loop keeps one accumulator and a
 * small stack, adds up steps locally and takes them from both counters on return. Query calls
 * reach the host through an argument list shared through the scope, which is cut back to its
 * former length after each call.
 */
#include "molang/flat_run.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

#include "molang/direct_code.hpp"
#include "molang/flat_program.hpp"

namespace brisklume {

namespace {

// A provided query value, else 0.
double query_value(const MolangScope& scope, std::uint16_t id) {
  return provided_query(scope, id).value_or(0.0);
}

// The arguments of a math operation taking `kValues` values: the accumulator and the values
// below it on the stack, which are popped; the slots past them hold 0.
template <std::uint32_t kValues>
[[gnu::always_inline]] inline MathArguments math_arguments(const double* stack,
                                                           std::uint32_t& depth, double acc) {
  // At least 1, because kValues - 1 is unsigned and would wrap around at 0.
  static_assert(kValues >= 1 && kValues <= kMathMaxArguments);
  MathArguments args{};
  args[kValues - 1] = acc;
  // With kValues 3 and depth 5, depth becomes 3 and the arguments are stack[3], stack[4] and acc,
  // so the last argument is the one worked out last.
  depth -= kValues - 1;
  for (std::uint32_t i = 0; i + 1 < kValues; ++i) args[i] = stack[depth + i];
  return args;
}

// The math functions in id order.
#define BRISKLUME_MATH_FUNCTIONS(X)    \
  X(abs, kAbs)                         \
  X(acos, kAcos)                       \
  X(asin, kAsin)                       \
  X(atan, kAtan)                       \
  X(atan2, kAtan2)                     \
  X(bayer, kBayer)                     \
  X(ceil, kCeil)                       \
  X(clamp, kClamp)                     \
  X(cos, kCos)                         \
  X(die_roll, kDieRoll)                \
  X(die_roll_integer, kDieRollInteger) \
  X(exp, kExp)                         \
  X(fbm, kFbm)                         \
  X(floor, kFloor)                     \
  X(floor_mod, kFloorMod)              \
  X(frac, kFrac)                       \
  X(hash, kHash)                       \
  X(hermite_blend, kHermiteBlend)      \
  X(hsv, kHsv)                         \
  X(lerp, kLerp)                       \
  X(lerprotate, kLerprotate)           \
  X(ln, kLn)                           \
  X(max, kMax)                         \
  X(min, kMin)                         \
  X(mod, kMod)                         \
  X(noise, kNoise)                     \
  X(pow, kPow)                         \
  X(random, kRandom)                   \
  X(random_integer, kRandomInteger)    \
  X(round, kRound)                     \
  X(sign, kSign)                       \
  X(sin, kSin)                         \
  X(smoothstep, kSmoothstep)           \
  X(sqrt, kSqrt)                       \
  X(step, kStep)                       \
  X(trunc, kTrunc)

// Each operation ends with a jump of its own to the next one (the labels-as-values extension of
// GCC and Clang), which the branch predictor follows far better than one shared switch.
double run_flat_code(MolangEvalContext& context, const MolangFlatOp* const ops) {
  MolangEvalState& state = context.state;
  // Left unset, since a slot is written by a push before a pop reads it. No push compares depth
  // with the size, so the operation list must never need more than kMolangFlatStackSize slots.
  double stack[kMolangFlatStackSize];
  std::uint32_t depth = 0;
  // The first operation that gives a value pushes this 0.0, so even a lone value takes up one
  // slot.
  double acc = 0.0;
  // Counts only the operations reached, so the parts a skip or branch passes over cost nothing.
  std::uint32_t steps = 0;
  const MolangFlatOp* op = ops;

// The four labels follow the order of MolangFlatSource, as molang_flat_binary_code adds the source
// to four times the operator. The second operator with a constant is thus kBinaryFirst + 1 * 4 +
// 1, which must be sub_const here.
#define BRISKLUME_BINARY_LABELS(OP) &&OP##_stack, &&OP##_const, &&OP##_query, &&OP##_var
  // Indexed by the operation code, so the entries must stand in the order of MolangFlatOpCode,
  // then of the binary operators, then of the math functions.
  static constexpr void* kLabels[] = {&&const_,
                                      &&query,
                                      &&var,
                                      &&temp,
                                      &&neg,
                                      &&not_,
                                      &&truth,
                                      &&and_skip,
                                      &&or_skip,
                                      &&branch,
                                      &&jump,
                                      &&coalesce,
                                      &&store_var,
                                      &&store_temp,
                                      &&compare_text,
                                      &&query_call,
                                      &&node,
                                      &&pop,
                                      &&return_,
                                      &&return_zero,
                                      &&const_program,
                                      BRISKLUME_BINARY_LABELS(add),
                                      BRISKLUME_BINARY_LABELS(sub),
                                      BRISKLUME_BINARY_LABELS(mul),
                                      BRISKLUME_BINARY_LABELS(div),
                                      BRISKLUME_BINARY_LABELS(rem),
                                      BRISKLUME_BINARY_LABELS(lt),
                                      BRISKLUME_BINARY_LABELS(le),
                                      BRISKLUME_BINARY_LABELS(gt),
                                      BRISKLUME_BINARY_LABELS(ge),
                                      BRISKLUME_BINARY_LABELS(eq),
                                      BRISKLUME_BINARY_LABELS(ne),
#define BRISKLUME_MATH_LABEL(NAME, CODE) &&math_##NAME,
                                      BRISKLUME_MATH_FUNCTIONS(BRISKLUME_MATH_LABEL)
#undef BRISKLUME_MATH_LABEL
  };
#undef BRISKLUME_BINARY_LABELS
  // This checks the number of labels but not their order: a new code has to go to the same place
  // in the enum and in the table.
  static_assert(std::size(kLabels) == kMolangFlatOpCodeCount);

// The steps are added before the jump, so the operation that returns is counted too.
#define BRISKLUME_DISPATCH()                           \
  do {                                                 \
    steps += op->steps;                                \
    goto* kLabels[static_cast<std::size_t>(op->code)]; \
  } while (false)
// Nothing checks for the end of the list; a run stops only at kReturn or kReturnZero, so every
// path must lead to one of them.
#define BRISKLUME_NEXT()  \
  do {                    \
    ++op;                 \
    BRISKLUME_DISPATCH(); \
  } while (false)
// Targets count from the start of the list, not from the current operation.
#define BRISKLUME_GO_TO_TARGET() \
  do {                           \
    op = ops + op->target;       \
    BRISKLUME_DISPATCH();        \
  } while (false)
// The stack form has its left side on the stack and its right side in acc; the other three have
// the left side in acc and leave the stack alone. For 10 - 4, sub_stack pops 10 with 4 in acc,
// while sub_const has 10 in acc and 4 in the operation. Swapping the sides would spoil sub, div,
// rem and the orderings.
#define BRISKLUME_BINARY(OP, CODE)                                                               \
  OP##_stack : {                                                                                 \
    const double left = stack[--depth];                                                          \
    acc = molang_binary_value(MolangBinaryOp::CODE, left, acc);                                  \
    BRISKLUME_NEXT();                                                                            \
  }                                                                                              \
  OP##_const : acc = molang_binary_value(MolangBinaryOp::CODE, acc, op->constant);               \
  BRISKLUME_NEXT();                                                                              \
  OP##_query                                                                                     \
      : acc = molang_binary_value(MolangBinaryOp::CODE, acc, query_value(state.scope, op->id));  \
  BRISKLUME_NEXT();                                                                              \
  OP##_var : acc = molang_binary_value(MolangBinaryOp::CODE, acc, state.variables.read(op->id)); \
  BRISKLUME_NEXT();

  // Example: the operations const 2, query, mul_const 3, sub_stack, return with a query value of
  // 5. The const pushes the starting 0 and sets acc to 2, the query pushes 2 and sets acc to 5,
  // mul_const makes 15, and sub_stack pops 2 and leaves -13.
  BRISKLUME_DISPATCH();

const_:
  stack[depth++] = acc;
  acc = op->constant;
  BRISKLUME_NEXT();
query:
  stack[depth++] = acc;
  acc = query_value(state.scope, op->id);
  BRISKLUME_NEXT();
var:
  stack[depth++] = acc;
  acc = state.variables.read(op->id);
  BRISKLUME_NEXT();
temp : {
  const std::vector<double>& temps = state.scope.temps;
  stack[depth++] = acc;
  // A read past the end does not grow the list; only store_temp does.
  acc = op->id < temps.size() ? temps[op->id] : 0.0;
  BRISKLUME_NEXT();
}
neg:
  acc = -acc;
  BRISKLUME_NEXT();
not_:
  // -0.0 compares equal to 0 and so counts as false, while NaN does not and counts as true, here
  // and in the tests below.
  acc = acc == 0.0 ? 1.0 : 0.0;
  BRISKLUME_NEXT();
truth:
  acc = acc != 0.0 ? 1.0 : 0.0;
  BRISKLUME_NEXT();
and_skip:
  // Both ways reach the target at the same depth. The skip keeps the slot pushed for the left side
  // and leaves the result in acc; going on pops that slot, and the right side pushes it again.
  if (acc == 0.0) {
    acc = 0.0;  // not -0.0
    BRISKLUME_GO_TO_TARGET();
  }
  acc = stack[--depth];
  BRISKLUME_NEXT();
or_skip:
  if (acc != 0.0) {
    acc = 1.0;
    BRISKLUME_GO_TO_TARGET();
  }
  acc = stack[--depth];
  BRISKLUME_NEXT();
branch : {
  const double condition = acc;
  // Popped before the test, so that both branches start at the same depth with the condition gone.
  acc = stack[--depth];
  if (condition == 0.0) BRISKLUME_GO_TO_TARGET();
  BRISKLUME_NEXT();
}
jump:
  BRISKLUME_GO_TO_TARGET();
coalesce:
  // Pushes only when the query is provided. Otherwise the fallback that follows does its own push,
  // and both ways meet at the same depth.
  if (const std::optional<double> value = provided_query(state.scope, op->id)) {
    stack[depth++] = acc;
    acc = *value;
    BRISKLUME_GO_TO_TARGET();
  }
  BRISKLUME_NEXT();
store_var:
  // A store changes neither acc nor depth, so the stored value stays at hand until a later
  // operation drops or uses it.
  state.variables.write(op->id, acc);
  BRISKLUME_NEXT();
store_temp : {
  std::vector<double>& temps = state.scope.temps;
  // Storing to id 5 with two temps grows the list to six, and the slots between read as 0.0.
  if (op->id >= temps.size()) temps.resize(std::size_t{op->id} + 1, 0.0);
  temps[op->id] = acc;
  BRISKLUME_NEXT();
}
compare_text : {
  // Here target holds the right side's text or query id, not an operation index. An aux of 5,
  // which is 1 + 4, means "==" with a literal on the left and a query on the right.
  const double compared = molang_text_comparison(context, op->aux & kMolangFlatTextEqual,
                                                 op->aux & kMolangFlatTextLeftQuery, op->id,
                                                 op->aux & kMolangFlatTextRightQuery, op->target);
  stack[depth++] = acc;
  acc = compared;
  BRISKLUME_NEXT();
}
query_call : {
  // The numbers are the values from `base` on and the accumulator.
  const std::uint32_t numbers = op->aux;
  // With 3 numbers at depth 6, base is 4: the call reads stack[4], stack[5] and acc, and depth
  // ends at 4. Without numbers the subtraction would wrap around, and acc is no argument but a
  // value to keep, so it is pushed below.
  const std::uint32_t base = numbers == 0 ? depth : depth - (numbers - 1);
  const double answer =
      molang_query_call_value(context, op->id, op->target, numbers, stack + base, acc);
  if (numbers == 0) {
    stack[depth++] = acc;
  } else {
    depth = base;
  }
  acc = answer;
  BRISKLUME_NEXT();
}
node : {
  // The tree walk takes its steps from the context at once, while those in the local total are
  // still to be taken; the step bound checked before the run covers both.
  const double value = eval_node(context, op->target);
  stack[depth++] = acc;
  acc = value;
  BRISKLUME_NEXT();
}
pop:
  acc = stack[--depth];
  BRISKLUME_NEXT();
const_program:
  // run_program answers constant programs before it gets here, so this entry mainly keeps the
  // table complete.
  acc = op->constant;
  BRISKLUME_NEXT();
return_zero:
  // Falls through to the return below, so that the steps are taken here as well.
  acc = 0.0;
return_:
  // The only place where the flat loop's own steps leave the counters. The subtraction cannot wrap
  // around, as run_program compared the bound with both counters first.
  take_bounded_steps(context, steps);
  return acc;

  // The order of these expansions is free, since the table finds the labels by name.
  BRISKLUME_BINARY(add, kAdd)
  BRISKLUME_BINARY(sub, kSub)
  BRISKLUME_BINARY(mul, kMul)
  BRISKLUME_BINARY(div, kDiv)
  BRISKLUME_BINARY(rem, kRem)
  BRISKLUME_BINARY(lt, kLt)
  BRISKLUME_BINARY(le, kLe)
  BRISKLUME_BINARY(gt, kGt)
  BRISKLUME_BINARY(ge, kGe)
  BRISKLUME_BINARY(eq, kEq)
  BRISKLUME_BINARY(ne, kNe)

#undef BRISKLUME_BINARY

  // A math call takes its arguments from the top of the stack and the accumulator; the function
  // of each label is a constant, so its formula is worked out in place.
#define BRISKLUME_MATH(NAME, CODE)                                                      \
  math_##NAME : {                                                                       \
    const MathArguments args =                                                          \
        math_arguments<molang_flat_math_values(MathFunction::CODE)>(stack, depth, acc); \
    acc = math_call_value(context, MathFunction::CODE, args, op->target);               \
    BRISKLUME_NEXT();                                                                   \
  }
  BRISKLUME_MATH_FUNCTIONS(BRISKLUME_MATH)
#undef BRISKLUME_MATH
#undef BRISKLUME_GO_TO_TARGET
#undef BRISKLUME_NEXT
#undef BRISKLUME_DISPATCH
}

#undef BRISKLUME_MATH_FUNCTIONS

}  // namespace

double molang_host_query_call(MolangEvalContext& context, std::uint16_t query, MolangIndex call,
                              std::uint32_t numbers, const double* below, double last) {
  std::vector<MolangArg>& list = context.state.scope.arguments;
  // The list may already hold arguments of calls still under way, so this call appends its own
  // after the mark and removes only those.
  const std::size_t mark = list.size();
  std::optional<double> answer;
  try {
    std::uint32_t number = 0;
    // Walks the arguments in source order, with number counting only the numeric ones. For a call
    // with 'a', 3, 'b', 7, numbers is 2, below[0] is 3 and last is 7, and the list gets text, 3,
    // text, 7.
    for (const MolangIndex index : context.program.arguments(context.nodes[call])) {
      const MolangExpr& argument = context.nodes[index];
      if (argument.kind == MolangExprKind::kStr) {
        list.push_back({1, argument.name_id, 0.0});
      } else {
        list.push_back({0, 0, number + 1 < numbers ? below[number] : last});
        ++number;
      }
    }
    answer = context.host.query_call(query, std::span<const MolangArg>(list).subspan(mark));
  } catch (...) {
    // Without this a throwing host would leave its arguments in the shared list for later calls to
    // trip over.
    list.resize(mark);
    throw;
  }
  list.resize(mark);
  // A NaN answer is treated like no answer and falls back to the provided value.
  if (answer && !std::isnan(*answer)) return *answer;
  return query_value(context.state.scope, query);
}

double run_program(MolangEvalContext& context) {
  const MolangProgram& program = context.program;
  const MolangFlatOp* const ops = program.flat_ops();
  if (ops != nullptr) {
    // Tested before the abort flag and the budget, neither of which matters to a constant.
    if (ops->code == MolangFlatOpCode::kConstProgram) return ops->constant;
    // Both counters must cover the bound, since steps are taken from both: with a bound of 12, 20
    // steps left and 10 shared ones, the tree walk runs instead.
    if (!context.aborted && program.flat_step_bound() <=
                                std::min(context.steps_left, context.state.shared_steps_left)) {
      // The commonest programs, a lone query or variable and a query with a constant fallback,
      // are read at once: the flat run's set-up would cost more than their operations. (An
      // operation that leaves a value is always followed by one more, so the operations after
      // these exist; a program can be a single operation.)
      const MolangEvalState& state = context.state;
      const MolangFlatOpCode first = ops->code;
      if (first == MolangFlatOpCode::kQuery || first == MolangFlatOpCode::kVar) {
        if (ops[1].code == MolangFlatOpCode::kReturn) {
          take_bounded_steps(context, ops->steps);
          return first == MolangFlatOpCode::kQuery ? query_value(state.scope, ops->id)
                                                   : state.variables.read(ops->id);
        }
      } else if (first == MolangFlatOpCode::kCoalesceQuery &&
                 ops[1].code == MolangFlatOpCode::kConst &&
                 ops[2].code == MolangFlatOpCode::kReturn) {
        if (const std::optional<double> value = provided_query(state.scope, ops->id)) {
          // The fallback is not visited, so its steps are not taken.
          take_bounded_steps(context, ops->steps);
          return *value;
        }
        take_bounded_steps(context, ops->steps + ops[1].steps);
        return ops[1].constant;
      }
      // Small expressions run as their direct form: one call, with no set-up of a flat run.
      if (const MolangDirectNode* root = program.direct_root()) {
        // The direct form has one step count for the whole expression, so it is taken in one go
        // before the run.
        take_bounded_steps(context, program.direct_steps());
        return run_direct_code(*root, context);
      }
      return run_flat_code(context, ops);
    }
  }
  // Reached without a flat form, after an abort, or when the budget might run out; the tree walk
  // counts step by step and can stop midway.
  return walk_program(context);
}

MolangRunResult run_program(MolangEvalState& state, const MolangHost& host,
                            const MolangProgram& program) {
  MolangEvalContext context(state, host, program);
  const double value = run_program(context);
  // The flag is read after the run, because the tree walk may set it.
  return {value, context.aborted};
}

}  // namespace brisklume
