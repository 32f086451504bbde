// Any text compiled (strict and lenient) and every program that compiles evaluated: with
// variables in external slots and in an internal list, query values, seeds and a host that
// answers, and through the one-shot evaluate_program. Evaluation must end within its budgets
// (the fuzzer's timeout catches a run that does not), never crash, and keep its bookkeeping:
// steps taken from the run and from the call agree, an aborted run reports 0.0, and the query
// argument stack is empty afterwards. Runs through the flat or direct form of a program end
// exactly like the tree walk of the same program.
//
// Input: the Molang text, optionally followed by a NUL byte and parameter bytes (two seed words,
// then float bit patterns for the variables and query values; missing bytes read as 0).
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "molang/eval.hpp"
#include "molang/flat_program.hpp"

namespace {

using namespace brisklume;

class Parameters {
 public:
  explicit Parameters(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t word() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | byte();
    return value;
  }
  float number() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
    return std::bit_cast<float>(bits);
  }

 private:
  std::uint8_t byte() {
    if (position_ >= bytes_.size()) return 0;
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Answers some query calls with a number (sometimes NaN) made from the arguments, and names
// some queries with a string id, so that both host paths and their fallbacks run.
class FuzzHost final : public MolangHost {
 public:
  explicit FuzzHost(std::size_t string_count) : string_count_(string_count) {}

  std::optional<double> query_call(std::uint16_t query,
                                   std::span<const MolangArg> arguments) const override {
    if (query % 3 == 0) return std::nullopt;
    if (query % 3 == 1) return std::nan("");
    double sum = 0.0;
    for (const MolangArg& argument : arguments) {
      sum += argument.is_name != 0 ? argument.name_id : argument.value;
    }
    return sum;
  }
  std::optional<std::uint16_t> query_text(std::uint16_t query,
                                          std::span<const MolangArg> arguments) const override {
    if (string_count_ == 0 || query % 2 == 0) return std::nullopt;
    return static_cast<std::uint16_t>((query + arguments.size()) % string_count_);
  }

 private:
  std::size_t string_count_;
};

void require(bool condition) {
  if (!condition) std::abort();
}

// Runs the program twice in one call (sharing the call's steps) and checks the bookkeeping.
void run_twice(MolangEvalState& state, const MolangHost& host, const MolangProgram& program) {
  for (int round = 0; round < 2; ++round) {
    const std::uint32_t shared_before = state.shared_steps_left;
    MolangEvalContext context(state, host, program);
    const double value = run_program(context);
    const std::uint32_t taken = kMolangStepsPerEvaluation - context.steps_left;
    require(context.steps_left <= kMolangStepsPerEvaluation);
    require(shared_before - state.shared_steps_left == taken);
    require(!context.aborted || value == 0.0);
    require(state.scope.arguments.empty());
  }
}

// Two numbers alike, any NaN like any other: which NaN an operation on two NaNs gives is the
// compiler's choice of operand order.
template <class Float>
bool alike(Float a, Float b) {
  return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof(Float)) == 0;
}

template <class Float>
bool all_alike(std::span<const Float> a, std::span<const Float> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!alike(a[i], b[i])) return false;
  }
  return true;
}

// The run through the flat form and the tree walk, each on fresh copies of the same state, end
// alike: value, abort, steps, draws, variables and temps.
void compare_with_tree_walk(const MolangProgram& program, const MolangScope& start_scope,
                            const std::array<float, 16>& start_slots, const MolangHost& host,
                            std::uint32_t shared_steps) {
  struct End {
    double value;
    bool aborted;
    std::uint32_t steps_left;
    std::uint32_t shared_steps_left;
    std::uint32_t draws;
    std::array<float, 16> slots;
    MolangScope scope;
  };
  const auto run = [&](bool walk) {
    End end{0.0, false, 0, 0, 0, start_slots, start_scope};
    MolangEvalState state{.scope = end.scope,
                          .variables = MolangVariableView(std::span<float>(end.slots)),
                          .seed_word1 = 1,
                          .seed_word2 = 2,
                          .shared_steps_left = shared_steps};
    MolangEvalContext context(state, host, program);
    end.value = walk ? walk_program(context) : run_program(context);
    end.aborted = context.aborted;
    end.steps_left = context.steps_left;
    end.shared_steps_left = state.shared_steps_left;
    end.draws = context.draw_counter;
    return end;
  };
  const End flat = run(false);
  const End walked = run(true);
  require(alike(flat.value, walked.value) && flat.aborted == walked.aborted);
  require(flat.steps_left == walked.steps_left);
  require(flat.shared_steps_left == walked.shared_steps_left && flat.draws == walked.draws);
  require(all_alike<float>(flat.slots, walked.slots));
  require(all_alike<double>(flat.scope.temps, walked.scope.temps));
}

void evaluate(const MolangProgram& program, const MolangNames& names, Parameters& parameters) {
  const std::uint64_t seed1 = parameters.word();
  const std::uint64_t seed2 = parameters.word();
  MolangScope scope(names.count(MolangNameTable::kTemps), names.count(MolangNameTable::kQueries));
  for (double& query : scope.query_values) query = parameters.number();
  std::array<float, 16> slots{};
  for (float& slot : slots) slot = parameters.number();
  const FuzzHost host(names.count(MolangNameTable::kStrings));
  compare_with_tree_walk(program, scope, slots, host, kMolangStepsPerCall);
  compare_with_tree_walk(program, scope, slots, host, program.flat_step_bound());

  MolangEvalState external{.scope = scope,
                           .variables = MolangVariableView(std::span<float>(slots)),
                           .seed_word1 = seed1,
                           .seed_word2 = seed2};
  run_twice(external, kEmptyMolangHost, program);
  external.shared_steps_left = kMolangStepsPerCall;
  run_twice(external, host, program);

  std::vector<double> list;
  MolangEvalState internal{.scope = scope,
                           .variables = MolangVariableView(list),
                           .seed_word1 = seed1,
                           .seed_word2 = seed2};
  run_twice(internal, host, program);

  std::array<float, kMolangEffectVariableCount> effect{};
  std::memcpy(effect.data(), slots.data(), sizeof(effect));
  MolangStepBudget budget;
  for (int round = 0; round < 3; ++round) {
    const std::uint32_t before = budget.remaining;
    const float value = evaluate_program(effect, program, seed1, budget);
    require(std::isfinite(value));
    require(budget.remaining <= before);
    require(budget.exhausted == 0 || budget.remaining == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\0');
  const std::string_view source = input.substr(0, end);
  const std::string_view tail =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  for (const bool strict : {true, false}) {
    MolangNames names;
    std::vector<MolangWarning> warnings;
    const MolangCompileResult result = compile_molang(
        source, names, MolangOptions{.query_filter = QueryFilter::all(), .strict = strict},
        warnings);
    if (!result) continue;
    Parameters parameters(tail);
    evaluate(result.program(), names, parameters);
  }
  return 0;
}
