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
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "molang/program.hpp"

namespace brisklume {

// Steps of one program run; published as "molang_steps_per_evaluation".
inline constexpr std::uint32_t kMolangStepsPerEvaluation = 2000;
// The shared steps that this library's evaluation sites give one call.
inline constexpr std::uint32_t kMolangStepsPerCall = 4000;
// Variables of evaluate_program: the twelve effect variables in id order.
inline constexpr std::size_t kMolangEffectVariableCount = 12;

// One argument of a query call: a string literal (is_name 1, its string id) or a number.
struct MolangArg {
  std::uint16_t is_name = 0;
  std::uint16_t name_id = 0;
  double value = 0.0;
};

// The storage of one evaluation site: temps (0.0 when made), query values (NaN, meaning not
// provided, when made) and the stack on which query calls pass their arguments (empty between
// calls).
struct MolangScope {
  std::vector<double> temps;
  std::vector<double> query_values;
  std::vector<MolangArg> arguments;

  MolangScope() = default;
  MolangScope(std::size_t temp_count, std::size_t query_count);
};

// The variables an evaluation reads and writes, owned by the caller. Either external slots
// (32-bit floats, read widened and written narrowed; an id at or beyond the count reads 0.0 and
// ignores writes) or a growable list of 64-bit floats (reads 0.0 beyond its length, grows on
// writes). A default view has no variables at all: it reads 0.0 and ignores writes.
class MolangVariableView {
 public:
  MolangVariableView() = default;
  explicit MolangVariableView(std::span<float> slots)
      : slots_(slots.data()), slot_count_(slots.size()) {}
  explicit MolangVariableView(std::vector<double>& list) : list_(&list) {}

  double read(std::uint16_t id) const {
    if (list_ != nullptr) return id < list_->size() ? (*list_)[id] : 0.0;
    return id < slot_count_ ? static_cast<double>(slots_[id]) : 0.0;
  }
  void write(std::uint16_t id, double value);

  bool has_external_slots() const { return list_ == nullptr; }

 private:
  float* slots_ = nullptr;
  std::size_t slot_count_ = 0;
  std::vector<double>* list_ = nullptr;
};

// Stores a variable: narrowed into an external slot below the count, else nothing; into the
// list after growing it to id + 1 entries (new ones 0.0).
inline void write_variable(MolangVariableView& view, std::uint16_t id, double value) {
  view.write(id, value);
}

// What the embedding subsystem answers the evaluator. The defaults answer nothing; a host
// overrides what it knows. `arguments` holds the call's arguments in source order.
class MolangHost {
 public:
  // The value of query `query` called with arguments.
  virtual std::optional<double> query_call(std::uint16_t query,
                                           std::span<const MolangArg> arguments) const;
  // The string id of a query that is an operand of a string comparison.
  virtual std::optional<std::uint16_t> query_text(std::uint16_t query,
                                                  std::span<const MolangArg> arguments) const;

 protected:
  constexpr MolangHost() = default;
  MolangHost(const MolangHost&) = default;
  MolangHost& operator=(const MolangHost&) = default;
  ~MolangHost() = default;
};

// The host that answers nothing; the host of most evaluation sites.
class EmptyMolangHost final : public MolangHost {
 public:
  constexpr EmptyMolangHost() = default;
};
inline constexpr EmptyMolangHost kEmptyMolangHost{};

// What the programs of one call share.
struct MolangEvalState {
  MolangScope& scope;
  MolangVariableView variables = {};
  std::uint64_t seed_word1 = 0;
  std::uint64_t seed_word2 = 0;
  std::uint32_t shared_steps_left = kMolangStepsPerCall;
};

// One program run. Starts with draw counter 0, kMolangStepsPerEvaluation steps, not aborted;
// once aborted it stays aborted and every further node evaluates to 0.0 at once.
struct MolangEvalContext {
  MolangEvalContext(MolangEvalState& state, const MolangHost& host, const MolangProgram& program)
      : state(state),
        host(host),
        program(program),
        nodes(program.node_table().data()),
        program_serial(program.serial()) {}
  // The context refers to the program for the whole run: a temporary would not live long enough.
  MolangEvalContext(MolangEvalState&, const MolangHost&, MolangProgram&&) = delete;

  MolangEvalState& state;
  const MolangHost& host;
  const MolangProgram& program;
  const MolangExpr* nodes;  // the program's node table, kept at hand for the walk
  std::uint32_t program_serial;
  std::uint32_t draw_counter = 0;
  std::uint32_t steps_left = kMolangStepsPerEvaluation;
  bool aborted = false;
};

// The shared budget cell of evaluate_program, owned by the caller and possibly shared by many
// evaluations.
struct MolangStepBudget {
  std::uint32_t remaining = kMolangStepsPerCall;
  std::uint8_t exhausted = 0;
};

struct MolangStatementOutcome {
  bool returned = false;
  double value = 0.0;
};

struct MolangRunResult {
  double value = 0.0;  // 0.0 when aborted
  bool aborted = false;
};

// The value of `a op b` as the evaluator computes it. The evaluator short-circuits "&&" and "||";
// here both sides are given, and the result is what the operator gives for them.
double molang_binary_value(MolangBinaryOp op, double a, double b);

// Evaluates node `node` of the context's program.
double eval_node(MolangEvalContext& context, MolangIndex node);

// Runs statement `statement` of the context's program; `returned` when a Return statement ended
// it.
MolangStatementOutcome run_statement(MolangEvalContext& context, MolangIndex statement);

// Runs the context's program: a single-expression program is its expression (a Const costs no
// step), any other runs its statements until one returns (0.0 when none does). An aborted run
// gives 0.0; context.aborted tells.
double run_program(MolangEvalContext& context);

// The same with a fresh context.
MolangRunResult run_program(MolangEvalState& state, const MolangHost& host,
                            const MolangProgram& program);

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

// A program whose value is `value` widened: one Expr statement holding a Const, no ids, no
// randomness, serial 0, single expression. Running it costs no step.
MolangProgram constant_program(float value);

}  // namespace brisklume
