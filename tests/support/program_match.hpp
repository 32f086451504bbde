#pragma once
// Whether two compiled Molang programs are the same program: every table, the names they read,
// their serial, node count and flags, and what runs of them leave (value, budgets, draws and the
// variables written), with steps to spare, with just too few and with none. The forms a run
// takes (the flat or direct form, or the tree walk) may differ; where a run ends may not.
//
//   expect_same_program(bound, compiled, "weight 7");
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "molang/eval.hpp"
#include "molang/flat_run.hpp"
#include "molang/program.hpp"

namespace brisklume::testing {

// What one run leaves.
struct ProgramRunOutcome {
  std::uint64_t value = 0;
  bool aborted = false;
  std::uint32_t steps_left = 0;
  std::uint32_t shared_steps_left = 0;
  std::uint32_t draws = 0;
  std::array<std::uint32_t, 4> variables{};

  bool operator==(const ProgramRunOutcome&) const = default;
};

// A run with the first variable set to `first` (the others fixed) and three query values.
inline ProgramRunOutcome run_program_once(const MolangProgram& program, float first,
                                          std::uint32_t shared_steps) {
  std::array<float, 4> variables{first, -2.5f, 0.0f, std::nanf("")};
  MolangScope scope;
  scope.query_values = {1.5, 0.0, -7.0};
  MolangEvalState state{.scope = scope,
                        .variables = MolangVariableView(std::span<float>(variables)),
                        .seed_word1 = 11,
                        .seed_word2 = 5,
                        .shared_steps_left = shared_steps};
  MolangEvalContext context(state, kEmptyMolangHost, program);
  ProgramRunOutcome out{.value = std::bit_cast<std::uint64_t>(run_program(context)),
                        .aborted = context.aborted,
                        .steps_left = context.steps_left,
                        .shared_steps_left = state.shared_steps_left,
                        .draws = context.draw_counter};
  for (std::size_t i = 0; i < variables.size(); ++i) {
    out.variables[i] = std::bit_cast<std::uint32_t>(variables[i]);
  }
  return out;
}

inline void expect_same_program(const MolangProgram& a, const MolangProgram& b,
                                const std::string& what) {
  const auto same_node = [](const MolangExpr& x, const MolangExpr& y) {
    return x.kind == y.kind && x.op == y.op && x.name_id == y.name_id && x.first == y.first &&
           x.payload == y.payload;
  };
  const auto same_statement = [](const MolangStatement& x, const MolangStatement& y) {
    return x.kind == y.kind && x.expr == y.expr && x.body_first == y.body_first &&
           x.body_count == y.body_count && x.else_statement == y.else_statement;
  };
  EXPECT_TRUE(std::ranges::equal(a.node_table(), b.node_table(), same_node)) << what;
  EXPECT_TRUE(std::ranges::equal(a.statement_table(), b.statement_table(), same_statement)) << what;
  EXPECT_TRUE(std::ranges::equal(a.link_table(), b.link_table())) << what;
  EXPECT_TRUE(std::ranges::equal(a.statements(), b.statements())) << what;
  EXPECT_TRUE(std::ranges::equal(a.query_ids(), b.query_ids())) << what;
  EXPECT_TRUE(std::ranges::equal(a.variable_ids(), b.variable_ids())) << what;
  EXPECT_EQ(a.serial(), b.serial()) << what;
  EXPECT_EQ(a.node_count(), b.node_count()) << what;
  EXPECT_EQ(a.single_expression(), b.single_expression()) << what;
  EXPECT_EQ(a.uses_randomness(), b.uses_randomness()) << what;
  EXPECT_EQ(a.constant_value(), b.constant_value()) << what;
  for (const float first : {0.0f, 1.0f, 2.0f, 6.0f, 1234.0f, -3.5f}) {
    for (const std::uint32_t shared : {kMolangStepsPerCall, 3u, 0u}) {
      EXPECT_EQ(run_program_once(a, first, shared), run_program_once(b, first, shared))
          << what << ": first variable " << first << ", shared steps " << shared;
    }
  }
}

}  // namespace brisklume::testing
