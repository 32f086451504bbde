// The evaluator: node rules, truth and NaN, queries and the host, string comparison, budgets,
// the random draw, variable storage and the one-shot evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "molang/eval.hpp"
#include "molang/function_table.hpp"
#include "molang/program.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds expression programs bottom-up: nodes are added children first and renumbered when the
// program is packed, so that every child comes after its parent.
class ProgramBuilder {
 public:
  MolangIndex constant(double value) { return add(MolangExpr::make_const(value)); }
  MolangIndex leaf(MolangExprKind kind, std::uint16_t id) {
    return add(MolangExpr::make_leaf(kind, id));
  }
  MolangIndex unary(MolangExprKind kind, MolangIndex operand, std::uint16_t id = 0) {
    return add(MolangExpr::make_unary(kind, id, operand));
  }
  MolangIndex binary(MolangBinaryOp op, MolangIndex left, MolangIndex right) {
    return add(
        MolangExpr::make_pair(MolangExprKind::kBinary, static_cast<std::uint8_t>(op), left, right));
  }
  MolangIndex math(MathFunction function, std::vector<MolangIndex> args) {
    const auto first = static_cast<std::uint32_t>(links_.size());
    links_.insert(links_.end(), args.begin(), args.end());
    return add(MolangExpr::make_call(MolangExprKind::kMathCall, static_cast<std::uint8_t>(function),
                                     0, first, static_cast<std::uint32_t>(args.size())));
  }

  // A single-expression program of `root` (the last node added).
  MolangProgram expression(std::uint32_t serial = 0) const {
    MolangProgramParts parts;
    const auto total = static_cast<MolangIndex>(nodes_.size());
    const auto renumber = [total](MolangIndex index) { return total - 1 - index; };
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
      MolangExpr node = *it;
      switch (node.kind) {
        case MolangExprKind::kNeg:
        case MolangExprKind::kNot:
        case MolangExprKind::kAssignVar:
        case MolangExprKind::kAssignTemp:
          node.first = renumber(node.first);
          break;
        case MolangExprKind::kBinary:
          node.first = renumber(node.first);
          node.payload = renumber(static_cast<MolangIndex>(node.payload));
          break;
        default:
          break;
      }
      parts.nodes.push_back(node);
    }
    for (MolangIndex link : links_) parts.links.push_back(renumber(link));
    parts.statements.push_back({MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex});
    parts.top_first = static_cast<std::uint32_t>(parts.links.size());
    parts.links.push_back(0);
    parts.top_count = 1;
    parts.serial = serial;
    parts.single_expression = true;
    return MolangProgram::pack(parts);
  }

 private:
  MolangIndex add(MolangExpr node) {
    nodes_.push_back(node);
    return static_cast<MolangIndex>(nodes_.size() - 1);
  }
  std::vector<MolangExpr> nodes_;
  std::vector<MolangIndex> links_;
};

// A program that visits exactly `steps` nodes: a sum of constants, which assigns 1 to variable
// 0 on the way (the assignment and its operand are the first two visits).
MolangProgram program_of_steps(std::uint32_t steps, std::uint32_t serial = 0) {
  ProgramBuilder b;
  MolangIndex sum = b.unary(MolangExprKind::kAssignVar, b.constant(1.0), 0);
  for (std::uint32_t visited = 2; visited + 2 <= steps; visited += 2) {
    sum = b.binary(MolangBinaryOp::kAdd, sum, b.constant(1.0));
  }
  return b.expression(serial);
}

TEST(MolangEval, BudgetsAbortTheRunAndKeepEarlierAssignments) {
  MolangScope scope;
  std::array<float, 1> variables{0.0f};
  MolangEvalState state{.scope = scope, .variables = MolangVariableView(variables)};
  const MolangProgram small = program_of_steps(1000);
  MolangRunResult run = run_program(state, kEmptyMolangHost, small);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.value, 500.0);
  EXPECT_EQ(state.shared_steps_left, kMolangStepsPerCall - 1000);

  // Two programs of 2500 steps share the call's 4000: the first stops at its own 2000, the
  // second at the 2000 that are left; both report 0 but keep their assignment.
  state.shared_steps_left = kMolangStepsPerCall;
  const MolangProgram big = program_of_steps(2500);
  variables[0] = 0.0f;
  run = run_program(state, kEmptyMolangHost, big);
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(run.value, 0.0);
  EXPECT_EQ(variables[0], 1.0f);
  EXPECT_EQ(state.shared_steps_left, 2000u);
  variables[0] = 0.0f;
  MolangEvalContext second(state, kEmptyMolangHost, big);
  EXPECT_EQ(run_program(second), 0.0);
  EXPECT_TRUE(second.aborted);
  EXPECT_EQ(second.steps_left, 0u);
  EXPECT_EQ(state.shared_steps_left, 0u);
  EXPECT_EQ(variables[0], 1.0f);

  // With the shared steps spent every further run aborts at its first node, except a constant.
  variables[0] = 0.0f;
  run = run_program(state, kEmptyMolangHost, small);
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(variables[0], 0.0f);
  const MolangProgram constant = constant_program(2.5f);
  run = run_program(state, kEmptyMolangHost, constant);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.value, 2.5);
}

TEST(MolangEval, DrawRandomFollowsTheSplitMix64Construction) {
  // Expected values computed independently (Python) from the two seed words, the serial and the
  // counter: a = mix(seed1 + G), b = mix(a ^ ((serial << 32 | counter) + 2G)),
  // c = mix(b ^ (seed2 + 3G)), result (c >> 11) / 2^53.
  struct Case {
    std::uint64_t seed1, seed2;
    std::uint32_t serial, counter;
    double expected;
  };
  const Case cases[] = {
      {0x1234, 77, 5, 3, 0.44059929594748914},
      {0, 0, 0, 0, 0.11800847685600291},
      {0, 0, 0, 1, 0.8715809753077809},
      {~std::uint64_t{0}, std::uint64_t{1} << 63, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.6844551194251891},
  };
  MolangScope scope;
  for (const Case& c : cases) {
    MolangEvalState state{.scope = scope, .seed_word1 = c.seed1, .seed_word2 = c.seed2};
    const MolangProgram program = program_of_steps(2, c.serial);
    MolangEvalContext context(state, kEmptyMolangHost, program);
    context.draw_counter = c.counter;
    EXPECT_EQ(draw_random(context), c.expected);
    EXPECT_EQ(context.draw_counter, c.counter + 1);  // wraps at 2^32
  }
}

}  // namespace
}  // namespace brisklume
